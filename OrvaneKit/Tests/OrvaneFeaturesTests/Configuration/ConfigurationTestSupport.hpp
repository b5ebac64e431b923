#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Configuration/ConfigurationFeatureTestStore.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/EffectExecutor.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {

// Lets TestStore show which field of the editor's state differs.
void to_json(Json& json, const ConfigurationFeature::State& state);

namespace testing::config {

using CF = ConfigurationFeature;
using State = CF::State;
using Configuration = Loadable<KeyboardConfiguration>;
using Presets = Loadable<std::vector<ProfilePreset>>;

// The editor's fields, as the tests name them.
using Fields = ProfileFieldSet;
inline constexpr auto kEffect = ProfileField::effect;
inline constexpr auto kBrightness = ProfileField::brightness;
inline constexpr auto kSpeed = ProfileField::speed;
inline constexpr auto kColor = ProfileField::color;

// Runs effect bodies one at a time in the order they start, so that the
// results of effects started together arrive in a fixed order.
class SerialExecutor final : public EffectExecutor {
 public:
  void execute(std::function<void()> work) override { queue_.post(std::move(work)); }

 private:
  SerialQueue queue_{"config.tests", [](SerialQueue::Work work) { return work; }};
};

// What the client stubs were asked, from any thread.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline constexpr std::uint16_t kTarok75 = 0x01E2;       // wireless, RGB, sleep timers
inline constexpr std::uint16_t kWiredRGB = 0x00B7;      // wired, RGB, no sleep timers
inline constexpr std::uint16_t kSingleColor = 0x00B4;   // wired, one colour
inline constexpr std::uint16_t kNoBacklight = 0x0077;   // wired, no lighting
inline constexpr std::uint16_t kUnknownModel = 0x7777;  // not in the catalog

// A keyboard of the maker with its vendor interface (or without it).
KeyboardSummary keyboard(std::uint16_t productID = kTarok75, bool vendorInterface = true);

// Static red-ish light at brightness 2, speed 2, sleep 300 s, deep sleep 30 min.
ProfileSettings settings();
// A block written from `values`, as the keyboard would hold it.
ProfileConfig block(int profile, const ProfileSettings& values);
// Profiles 0-2 with settings() in slightly different brightness, `active`
// active.
KeyboardConfiguration configuration(int active = 0);

ProfilePreset preset(std::string name, std::optional<std::uint16_t> productID,
                     const ProfileSettings& values, std::uint8_t idByte = 1);

Error deviceError(std::string text = "键盘没有回应");

// A state whose configuration was read: the active profile selected and shown.
State loadedState(const KeyboardConfiguration& read = configuration(),
                  KeyboardSummary summary = keyboard());

// Every test fails on a reported issue (an unimplemented client member
// among them); the stubs a test needs go into `dependencies`.
class ConfigurationTest : public ::testing::Test {
 protected:
  ConfigurationFeature feature() const {
    return ConfigurationFeature(std::make_shared<const Dependencies>(dependencies));
  }
  TestStore<ConfigurationFeature>::Options options() const { return {.executor = executor}; }

  FailOnIssues failOnIssues;
  Dependencies dependencies;
  std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
  std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();
};

}  // namespace testing::config
}  // namespace orvane
