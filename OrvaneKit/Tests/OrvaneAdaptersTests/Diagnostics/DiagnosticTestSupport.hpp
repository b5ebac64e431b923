#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane::testing {

// A monotonic clock the test moves by hand.
struct FakeMonotonic {
  std::shared_ptr<std::atomic<std::uint64_t>> ns = std::make_shared<std::atomic<std::uint64_t>>(0);

  DiagnosticClock clock() const {
    return DiagnosticClock{[ns = ns] { return ns->load(); }};
  }
  void set(std::uint64_t value) { ns->store(value); }
  void advance(std::chrono::nanoseconds by) {
    ns->fetch_add(static_cast<std::uint64_t>(by.count()));
  }
};

// A wall clock the test moves by hand; starts at 2026-03-01T08:15:42Z.
struct FakeWall {
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint start() { return TimePoint(std::chrono::seconds(1'772'352'942)); }
  std::shared_ptr<std::atomic<std::int64_t>> ns = std::make_shared<std::atomic<std::int64_t>>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(start().time_since_epoch()).count());

  DiagnosticWallClock clock() const {
    return [ns = ns] {
      return TimePoint(
          std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(ns->load())));
    };
  }
  TimePoint now() const { return clock()(); }
  // A clock starting at the system's present, in whole seconds.
  static FakeWall atSystemTime() {
    FakeWall wall;
    wall.ns->store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())
                           .time_since_epoch())
                       .count());
    return wall;
  }
  void advance(std::chrono::nanoseconds by) { ns->fetch_add(by.count()); }
};

// A fresh directory under the system's temporary folder, removed at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-diag-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << contents;
}

inline unsigned fileMode(const std::filesystem::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sets a file's modification time.
inline void setModified(const std::filesystem::path& path,
                        std::chrono::system_clock::time_point when) {
  auto since = when.time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds.count();
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline UUID fixedUUID(const char* text) { return *UUID::parse(text); }

// A plain routine event; `metrics` and the operation vary per test.
inline DiagnosticEvent routineEvent(DiagnosticOperation operation = DiagnosticOperation::hidSend,
                                    DiagnosticMetrics metrics = {}) {
  DiagnosticEvent event;
  event.operation = operation;
  event.phase = DiagnosticPhase::finished;
  event.context.traceID = fixedUUID("11111111-2222-3333-4444-555555555555");
  event.context.spanID = fixedUUID("66666666-7777-8888-9999-AAAAAAAAAAAA");
  event.context.origin = DiagnosticOrigin::app;
  event.outcome = DiagnosticOutcome::success;
  event.metrics = std::move(metrics);
  event.elapsedNs = 1234;
  return event;
}

inline DiagnosticEvent importantEvent() {
  return routineEvent(DiagnosticOperation::configurationWrite);
}

}  // namespace orvane::testing
