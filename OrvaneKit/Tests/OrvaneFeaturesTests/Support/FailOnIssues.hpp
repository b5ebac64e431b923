#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane::testing {

// Fails the running test, at the line that reported it, for every issue
// reported while it lives, also from an effect's worker thread. Feature tests
// hold one for the whole test (a member of the fixture); a test of what is
// reported puts an IssueRecorder inside it.
class FailOnIssues {
 public:
  FailOnIssues()
      : scope_([](std::string_view message, const SourceLocation& location) {
          ADD_FAILURE_AT(location.file_name(), static_cast<int>(location.line())) << message;
        }) {}

 private:
  ScopedIssueReporter scope_;
};

// How many of `issues` contain `part`.
inline std::size_t countContaining(const std::vector<std::string>& issues, std::string_view part) {
  return static_cast<std::size_t>(std::count_if(
      issues.begin(), issues.end(),
      [&](const std::string& issue) { return issue.find(part) != std::string::npos; }));
}

}  // namespace orvane::testing
