/*
 * Checks how ControlRecords turns keyboard data into records for control clients: a profile block,
 * a battery reading, a keyboard summary, a status report and an automation result. block() fills
 * one raw profile with fixed bytes. The profile test then asserts which record fields appear for a
 * model's lighting kind and sleep support. The other tests cover effect codes a model does not
 * list, unknown models, charging states, a report with no snapshot and out-of-range profile
 * numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneControlService/ControlRecords.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {
namespace {

// Throws when the catalog has no matching model, so the test fails at once instead of
// dereferencing end().
const KeyboardModel& firstModel(bool (*matches)(const KeyboardModel&)) {
  const auto& all = KeyboardModel::all();
  auto found = std::find_if(all.begin(), all.end(), matches);
  if (found == all.end()) throw std::logic_error("no such model in the catalog");
  return *found;
}

// Profile 2 (index 1): effect code `effect`, brightness 3, stored speed byte 4
// (speed 0), random colour on, colour #0A0B0C, sleep 60 s, deep sleep 20 min.
ProfileConfig block(std::uint8_t effect) {
  ProfileConfig config;
  // Index 1, which records report 1-based as profile 2.
  config.profile = 1;
  config.raw[1] = effect;
  config.raw[2] = 3;
  config.raw[3] = 4;
  config.raw[5] = 1;
  config.raw[6] = 0x0A;
  config.raw[7] = 0x0B;
  config.raw[8] = 0x0C;
  config.raw[34] = 60;
  config.raw[36] = 20;
  return config;
}

struct ProfileCase {
  const char* name;
  const KeyboardModel* model;
  bool lighting;
  bool colour;
  bool sleep;
};

// An RGB model reports effect, brightness, speed, colour and random colour. A single-colour model
// drops the two colour fields, and a model without lighting drops all of them. Sleep fields follow
// hasSleepSettings.
TEST(ControlRecords, ProfileFieldsFollowTheModel) {
  const auto& rgb = KeyboardModel::tarok75();
  const auto& single = firstModel(
      [](const KeyboardModel& m) { return m.lighting == KeyboardModel::Lighting::singleColor; });
  const auto& dark = firstModel(
      [](const KeyboardModel& m) { return m.lighting == KeyboardModel::Lighting::none; });
  const std::vector<ProfileCase> cases = {
      {"rgb", &rgb, true, true, rgb.hasSleepSettings},
      {"single colour", &single, true, false, single.hasSleepSettings},
      {"no lighting", &dark, false, false, dark.hasSleepSettings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model's last listed effect, or code 0 when it lists none, so a lit model always gets an
    // effect it knows.
    const auto code = c.model->lightingEffects.empty() ? std::uint8_t{0}
                                                       : c.model->lightingEffects.back().rawValue;
    const auto record = ControlRecords::profile(block(code), *c.model);
    EXPECT_EQ(record.profile, 2);
    EXPECT_EQ(record.effect.has_value(), c.lighting);
    EXPECT_EQ(record.effectEnglishName.has_value(), c.lighting);
    EXPECT_EQ(record.brightness, c.lighting ? std::optional<std::int64_t>(3) : std::nullopt);
    EXPECT_EQ(record.speed, c.lighting ? std::optional<std::int64_t>(1) : std::nullopt);
    EXPECT_EQ(record.color, c.colour ? std::optional<std::string>("#0A0B0C") : std::nullopt);
    EXPECT_EQ(record.randomColor, c.colour ? std::optional<bool>(true) : std::nullopt);
    EXPECT_EQ(record.sleepSeconds, c.sleep ? std::optional<std::int64_t>(60) : std::nullopt);
    EXPECT_EQ(record.deepSleepMinutes, c.sleep ? std::optional<std::int64_t>(20) : std::nullopt);
    if (c.lighting) {
      EXPECT_EQ(record.effect, c.model->lightingEffects.back().name);
      EXPECT_EQ(record.effectEnglishName, c.model->lightingEffects.back().englishName);
    }
  }
}

// Counts down from 0x3F until model.effect() finds nothing, so the code is one the model does not
// list. The record then names the effect by its code, e.g. 0x3F gives "效果 0x3F", and has no
// English name.
TEST(ControlRecords, AnEffectCodeTheModelDoesNotListIsNamedByItsCode) {
  const auto& model = KeyboardModel::tarok75();
  std::uint8_t unknown = 0x3F;
  while (model.effect(unknown)) --unknown;
  const auto record = ControlRecords::profile(block(unknown), model);
  // 16 bytes hold the result: 6 UTF-8 bytes for the two characters, " 0x", two hex digits and the
  // terminator make 12.
  char expected[16];
  std::snprintf(expected, sizeof expected, "效果 0x%02X", unknown);
  EXPECT_EQ(record.effect, expected);
  EXPECT_FALSE(record.effectEnglishName);
}

// A charging state other than charging or not charging leaves the flag unset instead of reporting
// false.
TEST(ControlRecords, BatteryChargingState) {
  struct Case {
    BatteryCharging charging;
    std::optional<bool> expected;
  };
  for (const auto& c :
       {Case{BatteryCharging::charging(), true}, Case{BatteryCharging::notCharging(), false},
        Case{BatteryCharging::other(7), std::nullopt}}) {
    BatteryStatus battery;
    battery.percent = 42;
    battery.charging = c.charging;
    EXPECT_EQ(ControlRecords::battery(battery), (ControlBattery{42, c.expected}));
  }
}

KeyboardSummary summaryOf(KeyboardID id) {
  KeyboardSummary summary;
  summary.id = id;
  summary.product = "Mystery";
  summary.manufacturer = "ORVANE";
  summary.transport = "USB";
  summary.releaseNumber = 0x0117;
  return summary;
}

TEST(ControlRecords, KeyboardOfAnUnknownModel) {
  // Product 0x0999 matches no model, so there is no model and nothing is configurable. The id is
  // written as vendor:product@location in 4, 4 and 8 upper-case hex digits.
  const auto record = ControlRecords::keyboard(summaryOf({0x046A, 0x0999, 0x03200000}));
  EXPECT_EQ(record.id, "046A:0999@03200000");
  EXPECT_FALSE(record.model);
  EXPECT_FALSE(record.configurable);
  // Release 0x0117 is shown one hex digit per part: 0.1.1.7.
  EXPECT_EQ(record.firmware, "0.1.1.7");
  EXPECT_EQ(record.transport, "USB");
}

// Without a snapshot, battery, active profile and profiles are all absent. The summary and
// connection text still come from AutomationText for the same report.
TEST(ControlRecords, StatusWithoutASnapshot) {
  KeyboardStatusReport report{summaryOf({0x046A, 0x01E2, 0x03100000}), KeyboardModel::tarok75(),
                              std::nullopt};
  const auto status = ControlRecords::status(report);
  EXPECT_FALSE(status.battery);
  EXPECT_FALSE(status.activeProfile);
  EXPECT_FALSE(status.profiles);
  EXPECT_EQ(status.summary, AutomationText::statusSummary(report));
  EXPECT_EQ(status.connection, AutomationText::connectionText(report));
}

TEST(ControlRecords, ResultNamesTheProfileItChanged) {
  KeyboardConfiguration configuration;
  configuration.activeProfile = 0;
  auto other = block(0x01);
  other.profile = 0;
  configuration.profiles = {other, block(0x01)};
  AutomationResult changed{summaryOf({0x046A, 0x01E2, 0x03100000}), KeyboardModel::tarok75(),
                           configuration, 1};
  // Profile 1 picks the second block, which is reported 1-based as 2. A plain result carries no
  // status, keyboards or change.
  auto record = ControlRecords::result(changed, "done");
  EXPECT_EQ(record.message, "done");
  ASSERT_TRUE(record.profile);
  EXPECT_EQ(record.profile->profile, 2);
  EXPECT_FALSE(record.status || record.keyboards || record.change);

  // A number with no matching block, small or far beyond any index, gives no profile record rather
  // than a failure.
  changed.profile = 5;  // no such block
  EXPECT_FALSE(ControlRecords::result(changed, "done").profile);
  changed.profile = std::int64_t{1} << 40;
  EXPECT_FALSE(ControlRecords::result(changed, "done").profile);
}

}  // namespace
}  // namespace orvane
