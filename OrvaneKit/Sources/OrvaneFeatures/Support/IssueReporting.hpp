#pragma once

#include <functional>
#include "OrvaneFeatures/Support/SourceLocation.hpp"
#include <string>
#include <string_view>

namespace orvane {

// A fault in how the application is wired, not a failure a user can cause: a
// dependency the composition root (or a test) left unimplemented was called,
// an action reached a store that has finished. Tests install a reporter that
// fails the running test; the application's default writes to standard error.
using IssueReporter = std::function<void(std::string_view message, const SourceLocation& location)>;

// Reports through the installed reporter. Safe from any thread: effects call
// dependencies on worker threads.
void reportIssue(std::string_view message,
                 const SourceLocation& location = SourceLocation::current());

// Installs a reporter for its lifetime and restores the previous one after.
// Reporters are process-wide (effects report from their own threads), so
// scopes must nest: destroy them in the reverse order of their creation.
class ScopedIssueReporter {
 public:
  explicit ScopedIssueReporter(IssueReporter reporter);
  ~ScopedIssueReporter();
  ScopedIssueReporter(const ScopedIssueReporter&) = delete;
  ScopedIssueReporter& operator=(const ScopedIssueReporter&) = delete;

 private:
  IssueReporter previous_;
};

}  // namespace orvane
