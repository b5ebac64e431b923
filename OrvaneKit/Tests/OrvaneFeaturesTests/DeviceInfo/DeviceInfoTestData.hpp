#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"

namespace orvane::testing::deviceinfo {

// Keyboards of the catalog's kinds: a wireless one with an update interface
// (TAROK 75), a wired one without (QV BOARD 8.0 TKL RGB), and one the catalog
// does not know.
inline KeyboardSummary wirelessKeyboard() {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, 0x01E2, 0x03100000};
  keyboard.product = "TAROK 75";
  keyboard.manufacturer = "ORVANE";
  keyboard.transport = "USB";
  keyboard.releaseNumber = 0x0116;
  keyboard.interfaces = {
      HIDInterfaceSummary{1, {{0x0001, 0x06}}, 8, 1, 0, {}},
      HIDInterfaceSummary{2, {{0xFF1C, 0x92}}, 64, 64, 0, {}},
      HIDInterfaceSummary{3, {{0xFFEF, 0x00}}, 64, 64, 64, {}},
  };
  return keyboard;
}

inline KeyboardSummary wiredKeyboard() {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, 0x00B7, 0x01200000};
  keyboard.product = "QV BOARD 8.0";
  keyboard.transport = "USB";
  keyboard.releaseNumber = 0x0102;
  keyboard.interfaces = {HIDInterfaceSummary{7, {{0xFF1C, 0x92}}, 64, 64, 0, {}}};
  return keyboard;
}

inline KeyboardSummary unknownKeyboard() {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x1234, 0x9999, 0x02000000};
  keyboard.product = "Some Keyboard";
  keyboard.transport = "?";
  return keyboard;
}

// A 64-byte profile block with the given effect, brightness, colour and
// random-colour flag.
inline ProfileConfig profileBlock(int index, std::uint8_t effect = 3, std::uint8_t brightness = 2,
                                  LEDColor color = {0x12, 0x34, 0x56}, bool random = false) {
  ProfileConfig block;
  block.profile = index;
  block.raw[1] = effect;
  block.raw[2] = brightness;
  block.raw[3] = 2;
  block.raw[5] = random ? 1 : 0;
  block.raw[6] = color.r;
  block.raw[7] = color.g;
  block.raw[8] = color.b;
  return block;
}

inline KeyboardConfiguration configuration(int active = 0) {
  return KeyboardConfiguration::decode(
      active, {profileBlock(0), profileBlock(1, 0, 4), profileBlock(2, 1, 1)});
}

inline BatteryStatus battery(
    int percent, BatteryStatus::Charging charging = BatteryStatus::Charging::notCharging()) {
  const std::array<std::uint8_t, 2> raw{static_cast<std::uint8_t>(percent), 0};
  return BatteryStatus{percent, charging, {raw.begin(), raw.end()}};
}

inline VendorSnapshot snapshot(int percent = 57, int active = 0) {
  return VendorSnapshot{
      battery(percent),
      DeviceStatusBlock{
          0x046A, 0x01E2, DeviceStatusBlock::ConnectionMode::wireless(2), {0xAA, 0x55}},
      configuration(active)};
}

inline FirmwareRelease release(std::string versionCode = "0117") {
  return FirmwareRelease("QV_TAROK75_WIRELESS_1", 51, versionCode, "0.1.1.7",
                         "https://example.invalid/QV_TAROK75_WIRELESS_1.exe", "ABCDEF", false);
}

// How a test report names the case of a loadable value.
template <class T>
std::string loadPhase(const Loadable<T>& loadable) {
  if (loadable.isIdle()) return "idle";
  if (loadable.isLoading()) return "loading";
  if (const auto* message = loadable.failureMessage()) return "failed: " + *message;
  return "loaded";
}

// Blocks until the calling effect is cancelled, then gives up as a cancelled
// read does.
[[noreturn]] inline void blockUntilCancelled() {
  Reply<void>().wait(TaskContext::current().stopToken);
  throw CancellationError{};
}

// The diagnostics events a feature recorded, from any thread.
class EventLog {
 public:
  Diagnostics port() {
    return Diagnostics([] { return std::uint64_t{0}; },
                       [this](const DiagnosticEvent& event) {
                         std::lock_guard lock(mutex_);
                         events_.push_back(event);
                       });
  }
  std::vector<DiagnosticEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<DiagnosticEvent> events_;
};

// A clock that hands every sleep to a test clock and remembers how long each
// one asked for.
class RecordingClock final : public Clock {
 public:
  explicit RecordingClock(std::shared_ptr<TestClock> inner) : inner_(std::move(inner)) {}
  Instant now() const override { return inner_->now(); }
  void sleep(Duration duration, std::stop_token stop) const override {
    {
      std::lock_guard lock(mutex_);
      sleeps_.push_back(duration);
    }
    inner_->sleep(duration, std::move(stop));
  }
  std::vector<Duration> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  std::shared_ptr<TestClock> inner_;
  mutable std::mutex mutex_;
  mutable std::vector<Duration> sleeps_;
};

}  // namespace orvane::testing::deviceinfo

// Each screen's helpers have a namespace of their own (identical names in one
// test executable would silently share one definition); its tests see them
// unqualified.
namespace orvane::testing {
using namespace deviceinfo;
}  // namespace orvane::testing
