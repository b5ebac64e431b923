/*
 * Supplies the real Clock: now() reads steady_clock converted to nanosecond Durations, and sleep
 * hands the wait and its stop token to sleepFor.
 */
#include "OrvaneFeatures/Support/Clock.hpp"

#include "OrvaneCore/Concurrency/Sleep.hpp"

namespace orvane {
namespace {

class SystemClock final : public Clock {
 public:
  Instant now() const override {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
  }
  void sleep(Duration duration, std::stop_token stop) const override { sleepFor(duration, stop); }
};

}  // namespace

std::shared_ptr<const Clock> systemClock() {
  // One shared instance is created on the first call, and every caller gets that same pointer.
  static const auto clock = std::make_shared<const SystemClock>();
  return clock;
}

}  // namespace orvane
