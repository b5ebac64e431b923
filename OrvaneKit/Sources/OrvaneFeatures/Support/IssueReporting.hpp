#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// Where an issue was reported from. The project's own, as the sanitizer
// build's clang cannot provide the standard one with this standard library;
// the compiler builtins it rests on exist in both compilers.
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          std::uint_least32_t line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, std::uint_least32_t line) noexcept
      : file_(file), line_(line) {}

  const char* file_;
  std::uint_least32_t line_;
};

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
