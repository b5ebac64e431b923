/*
 * Keeps one process-wide reporter behind a mutex; scoped reporters swap it in and restore the
 * previous one, and without one issues go to standard error.
 */
#include "OrvaneFeatures/Support/IssueReporting.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace orvane {
namespace {

// Function-local statics are built on first use, once, even across threads.
std::mutex& reporterMutex() {
  static std::mutex mutex;
  return mutex;
}

IssueReporter& installedReporter() {
  static IssueReporter reporter;
  return reporter;
}

void writeToStandardError(std::string_view message, const SourceLocation& location) {
  std::fprintf(stderr, "%s:%u: issue: %.*s\n", location.file_name(),
               static_cast<unsigned>(location.line()), static_cast<int>(message.size()),
               message.data());
}

}  // namespace

void reportIssue(std::string_view message, const SourceLocation& location) {
  IssueReporter reporter;
  {
    std::lock_guard lock(reporterMutex());
    // A copy, so the reporter can run after the lock is released.
    reporter = installedReporter();
  }
  // Called outside the lock: a reporter may itself report or install another.
  if (reporter) {
    reporter(message, location);
  } else {
    writeToStandardError(message, location);
  }
}

ScopedIssueReporter::ScopedIssueReporter(IssueReporter reporter) {
  std::lock_guard lock(reporterMutex());
  // The replaced reporter is held for the destructor to put back.
  previous_ = std::exchange(installedReporter(), std::move(reporter));
}

ScopedIssueReporter::~ScopedIssueReporter() {
  std::lock_guard lock(reporterMutex());
  installedReporter() = std::move(previous_);
}

}  // namespace orvane
