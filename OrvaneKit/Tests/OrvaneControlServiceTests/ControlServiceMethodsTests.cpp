/*
 * Checks the successful answer of each request/response control method through ApplicationStandIn.
 * Each MethodCase pairs a method and fixed parameters with a check that inspects the result and,
 * for methods that write, reads the simulated hub's stored configuration back through
 * configurationOf. Every case runs on a fresh default stack that has one "Ocean" preset added
 * before the request. The remaining tests cover empty lists being encoded as empty arrays, how a
 * preset's model is named from its product ID, and a wired model's status.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControlService/ControlRecords.hpp"
#include "OrvanePresentation/AutomationText.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;

// The ID of the only keyboard in the default scenario, expected back in results.
constexpr const char* kPrimary = "046A:01E2@03100000";

// Builds params that name a keyboard and nothing else.
ControlParams onKeyboard(std::string keyboard = kPrimary) {
  ControlParams params;
  params.keyboard = std::move(keyboard);
  return params;
}

// The keyboard configuration the simulated hub holds now, as the service would read it.
KeyboardConfiguration configurationOf(ApplicationStandIn& stack) {
  // at(0) throws if the hub lists no keyboard; the default scenario has exactly one.
  auto summary = stack.hub()->keyboards().at(0);
  return stack.services().inspector().configuration(summary);
}

// Every method answered over the socket, each checked on what it answers.
struct MethodCase {
  const char* name;
  ControlMethod method;
  ControlParams params;
  // Gets the stack too, so it can compare against stored configuration or build expected text.
  std::function<void(ApplicationStandIn&, const ControlResult&)> check;
};

class ServiceMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(ServiceMethods, AnswerOverTheSocket) {
  ApplicationStandIn stack;
  // Colour components 0, 0x80, 0xFF come back as "#0080FF", and the 2 shows up as the stored
  // brightness in the applyPreset case.
  stack.addPreset("Ocean", std::nullopt, ProfileSettings{0x12, 2, 1, false, {0, 0x80, 0xFF}, 0, 0});
  const auto response = stack.ask(GetParam().method, GetParam().params);
  ASSERT_TRUE(response.ok) << (response.error ? response.error->message : "");
  // ask opens a new connection for every request, so each request is that connection's first and
  // carries id 1.
  EXPECT_EQ(response.v, 1);
  EXPECT_EQ(response.id, 1);
  ASSERT_TRUE(response.result);
  GetParam().check(stack, *response.result);
}

const std::vector<MethodCase> kMethodCases = {
    {"ping",
     ControlMethod::ping,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ControlResult expected;
       expected.message = "pong";
       EXPECT_EQ(r, expected);
     }},
    {"version",
     ControlMethod::version,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ControlResult expected;
       expected.version = ControlVersion{"1.4.0", "140", 1};
       EXPECT_EQ(r, expected);
     }},
    {"keyboards",
     ControlMethod::keyboards,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ASSERT_TRUE(r.keyboards);
       ASSERT_EQ(r.keyboards->size(), 1u);
       const auto& keyboard = r.keyboards->front();
       EXPECT_EQ(keyboard.id, kPrimary);
       EXPECT_EQ(keyboard.model, KeyboardModel::tarok75().name);
       EXPECT_EQ(keyboard.transport, "USB");
       EXPECT_EQ(keyboard.firmware, "0.1.1.7");
       EXPECT_TRUE(keyboard.configurable);
       // The keyboards answer carries only the list and none of the other result fields.
       EXPECT_FALSE(r.message || r.keyboard || r.status);
     }},
    {"status",
     ControlMethod::status,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ASSERT_TRUE(r.status);
       const auto& status = *r.status;
       // The top-level message repeats the status summary.
       EXPECT_EQ(r.message, status.summary);
       EXPECT_EQ(status.keyboard.id, kPrimary);
       EXPECT_EQ(status.battery, (ControlBattery{95, true}));
       // Shown profiles count from 1; this is stored index 1.
       EXPECT_EQ(status.activeProfile, 2);
       ASSERT_TRUE(status.profiles);
       ASSERT_EQ(status.profiles->size(), 3u);
       const auto& first = status.profiles->front();
       EXPECT_EQ(first.profile, 1);
       EXPECT_EQ(first.brightness, 4);
       EXPECT_EQ(first.speed, 3);  // stored 2, shown from 1
       EXPECT_EQ(first.color, "#33FF33");
       EXPECT_EQ(first.randomColor, false);
       EXPECT_EQ(first.sleepSeconds, 300);
       EXPECT_EQ(first.deepSleepMinutes, 30);
       EXPECT_EQ(status.profiles->at(1).randomColor, true);
       EXPECT_EQ(status.profiles->at(2).profile, 3);
     }},
    {"battery", ControlMethod::battery, onKeyboard(),
     [](ApplicationStandIn& stack, const ControlResult& r) {
       EXPECT_EQ(r.battery, (ControlBattery{95, true}));
       ASSERT_TRUE(r.keyboard);
       EXPECT_EQ(r.keyboard->id, kPrimary);
       BatteryStatus battery;
       battery.percent = 95;
       battery.charging = BatteryCharging::charging();
       // The expected text comes from the same formatter, fed 95 percent and charging.
       EXPECT_EQ(r.message,
                 AutomationText::batterySummary(stack.hub()->keyboards().at(0), battery));
     }},
    {"effects",
     ControlMethod::effects,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ASSERT_TRUE(r.effects && r.keyboard);
       const auto& expected = KeyboardModel::tarok75().lightingEffects;
       ASSERT_EQ(r.effects->size(), expected.size());
       for (std::size_t i = 0; i < expected.size(); ++i) {
         // Effects come in the model's own order, each as its name and English name.
         EXPECT_EQ(r.effects->at(i), (ControlEffect{expected[i].name, expected[i].englishName}));
       }
     }},
    {"presets",
     ControlMethod::presets,
     {},
     [](ApplicationStandIn&, const ControlResult& r) {
       ASSERT_TRUE(r.presets);
       ASSERT_EQ(r.presets->size(), 1u);
       EXPECT_EQ(r.presets->front().name, "Ocean");
       EXPECT_FALSE(r.presets->front().model);  // saved without a product ID
     }},
    {"activateProfile", ControlMethod::activateProfile,
     [] {
       ControlParams p;
       p.profile = 3;
       return p;
     }(),
     [](ApplicationStandIn& stack, const ControlResult& r) {
       ASSERT_TRUE(r.profile && r.keyboard && r.message);
       EXPECT_EQ(r.profile->profile, 3);
       EXPECT_EQ(r.keyboard->id, kPrimary);
       // activateProfile 3 is stored as index 2, the shown number minus one.
       EXPECT_EQ(configurationOf(stack).activeProfile, 2);
     }},
    {"update", ControlMethod::update,
     [] {
       ControlParams p;
       p.profile = 1;
       p.brightness = 1;
       p.speed = 5;
       p.color = "#102030";
       p.sleepSeconds = 60;
       return p;
     }(),
     [](ApplicationStandIn& stack, const ControlResult& r) {
       ASSERT_TRUE(r.profile);
       EXPECT_EQ(r.profile->profile, 1);
       EXPECT_EQ(r.profile->brightness, 1);
       EXPECT_EQ(r.profile->speed, 5);
       EXPECT_EQ(r.profile->color, "#102030");
       EXPECT_EQ(r.profile->sleepSeconds, 60);
       const auto stored = configurationOf(stack).profile(0)->settings();
       // Speed 5 as shown is stored as 4, the reverse of the one-step shift in the status case.
       EXPECT_EQ(stored.speed, 4);
       EXPECT_EQ(stored.brightness, 1);
       // Updating profile 1 writes stored index 0 and leaves the active profile as it was.
       EXPECT_EQ(configurationOf(stack).activeProfile, 1);  // unchanged
     }},
    {"applyPreset by a name in another case and width", ControlMethod::applyPreset,
     [] {
       ControlParams p;
       // Full-width letters in another case still match "Ocean", so lookup folds both case and
       // width.
       p.preset = "ｏＣＥＡＮ";
       p.profile = 3;
       return p;
     }(),
     [](ApplicationStandIn& stack, const ControlResult& r) {
       ASSERT_TRUE(r.profile && r.message);
       EXPECT_EQ(r.profile->profile, 3);
       EXPECT_EQ(r.profile->color, "#0080FF");
       EXPECT_NE(r.message->find("Ocean"), std::string::npos);
       // Profile 3 is stored index 2, and it now holds the preset's brightness.
       EXPECT_EQ(configurationOf(stack).profile(2)->settings().brightness, 2);
     }},
};

// Same naming scheme as the other suites: every non-alphanumeric character becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Methods, ServiceMethods, ::testing::ValuesIn(kMethodCases),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// With nothing attached and no presets, both lists must be encoded as empty arrays rather than
// left out, which is why the test checks the encoded line instead of the result.
TEST(ServiceMethodsLists, NothingToListIsAnEmptyList) {
  ApplicationStandIn stack(
      ApplicationStandIn::Options{.scenario = parseSimulationScenario("empty")});
  for (auto method : {ControlMethod::keyboards, ControlMethod::presets}) {
    const auto response = stack.ask(method);
    ASSERT_TRUE(response.ok);
    const auto line = ControlCoding::encode(response);
    EXPECT_NE(line.find(method == ControlMethod::keyboards ? "\"keyboards\":[]" : "\"presets\":[]"),
              std::string::npos)
        << line;
  }
}

// A product ID of a known model names that model; an unknown one leaves model absent. createdAt
// must equal the 1'767'225'600 seconds the preset was saved with.
TEST(ServiceMethodsLists, PresetModelNamesTheMakersModelWithItsProductID) {
  ApplicationStandIn stack;
  stack.addPreset("Fits a Tarok", KeyboardModel::tarok75().productID);
  stack.addPreset("Unknown product", 0x7777);
  const auto response = stack.ask(ControlMethod::presets);
  ASSERT_TRUE(response.ok && response.result->presets);
  const auto& presets = *response.result->presets;
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].model, KeyboardModel::tarok75().name);
  EXPECT_EQ(presets[0].createdAt,
            std::chrono::system_clock::time_point(std::chrono::seconds(1'767'225'600)));
  EXPECT_FALSE(presets[1].model);
}

// A wired model has no battery in its status but still reports an active profile.
TEST(ServiceMethodsLists, AWiredModelsStatusHasNoBattery) {
  ApplicationStandIn stack(
      ApplicationStandIn::Options{.scenario = parseSimulationScenario("qv30s")});
  const auto response = stack.ask(ControlMethod::status);
  ASSERT_TRUE(response.ok);
  EXPECT_FALSE(response.result->status->battery);
  EXPECT_TRUE(response.result->status->activeProfile);
}

}  // namespace
}  // namespace orvane
