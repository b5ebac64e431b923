#pragma once

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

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

// The run of the process under test, and another one that sorts before it.
inline const UUID kRun = fixedUUID("6F9619FF-8B86-D011-B42D-00C04FC964FF");
inline const UUID kOtherRun = fixedUUID("00000000-0000-4000-8000-000000000001");

// One second of the monotonic clock, in nanoseconds.
inline constexpr std::uint64_t kSecond = 1'000'000'000ull;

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
