#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include "OrvaneFeatures/Support/SourceLocation.hpp"
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane::testing {

// Fails the running test, at the line that reported it, for every issue
// reported while it lives, also from an effect's worker thread. Feature tests
// hold one for the whole test (a member of the fixture).
class FailOnIssues {
 public:
  FailOnIssues()
      : scope_([](std::string_view message, const SourceLocation& location) {
          ADD_FAILURE_AT(location.file_name(), static_cast<int>(location.line())) << message;
        }) {}

 private:
  ScopedIssueReporter scope_;
};

// Collects the issues reported while it lives instead of failing the test; for
// tests of what is reported.
class CapturedIssues {
 public:
  CapturedIssues()
      : state_(std::make_shared<State>()),
        scope_([state = state_](std::string_view message, const SourceLocation&) {
          std::lock_guard lock(state->mutex);
          state->messages.emplace_back(message);
        }) {}

  std::vector<std::string> messages() const {
    std::lock_guard lock(state_->mutex);
    return state_->messages;
  }

  // How many issues contain `part`.
  std::size_t count(std::string_view part) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->messages.begin(), state_->messages.end(),
                      [&](const std::string& message) { return message.find(part) != std::string::npos; }));
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> messages;
  };
  std::shared_ptr<State> state_;
  ScopedIssueReporter scope_;
};

}  // namespace orvane::testing
