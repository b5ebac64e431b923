#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane::testing {

// Collects the issues reported while it lives, from any thread, instead of
// writing them out; take() hands over and clears what was collected.
class IssueRecorder {
 public:
  IssueRecorder()
      : scope_([this](std::string_view message, const SourceLocation&) {
          std::lock_guard lock(mutex_);
          issues_.emplace_back(message);
        }) {}

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(issues_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> issues_;
  // Last, so that it is installed after and removed before the rest.
  ScopedIssueReporter scope_;
};

}  // namespace orvane::testing
