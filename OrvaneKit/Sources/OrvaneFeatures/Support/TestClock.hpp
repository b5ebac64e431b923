#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

#include "OrvaneFeatures/Support/Clock.hpp"

namespace orvane {

// A clock that only moves when a test advances it, so that a 30-second poll
// takes no real time. Sleepers block until advance() brings the time to their
// deadline, and throw CancellationError as soon as their stop token is
// requested.
//
// Effects a TestStore started have a timeline of their own: it begins at the
// clock's time when the action that started the effect was processed, and
// each finished sleep moves it to that sleep's deadline, not to the clock's
// time. A polling loop therefore never loses a tick to a test that advances
// again before the loop is back asleep, and advancing 5 s runs a 1-second poll
// five times, at once. (A timeline does not see time pass while its effect
// waits for something else than this clock.) Sleeps of other threads count
// from the clock's time.
class TestClock final : public Clock {
 public:
  explicit TestClock(Instant start = Instant{});

  Instant now() const override;
  void sleep(Duration duration, std::stop_token stop) const override;

  // Moves the time forward by `duration` (a negative one does nothing) and
  // wakes every sleeper whose deadline has come.
  void advance(Duration duration);

  // Threads blocked in sleep() now.
  std::size_t sleeperCount() const;
  // Waits, in real time up to `timeout`, until at least `count` threads sleep.
  bool waitForSleepers(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // The timeline of the effect whose stop token is `stop` (TestStore calls these).
  void beginTimeline(const std::stop_token& stop);
  void endTimeline(const std::stop_token& stop);

 private:
  Instant* timelineLocked(const std::stop_token& stop) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  Instant now_;
  mutable std::size_t sleepers_ = 0;
  mutable std::vector<std::pair<std::stop_token, Instant>> timelines_;
};

}  // namespace orvane
