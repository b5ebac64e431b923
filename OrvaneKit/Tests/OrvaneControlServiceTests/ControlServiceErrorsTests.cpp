/*
 * Checks that the control service, reached through ApplicationStandIn's ask, refuses each bad or
 * impossible request with an exact error code and, where a case gives one, an exact user-facing
 * message. Each ErrorCase gets a fresh stack built from its scenario, runs its setup on that
 * stack, then builds its parameters from the same stack, so parameters can name presets added
 * along the way. The parameterized test also requires that the refusal carries no result and no
 * candidates, and that it is recorded as exactly one failed command-line call. Two standalone
 * tests cover refusals with extra detail: an ambiguous keyboard that lists its candidates, and
 * preset names that differ only in case.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;

// The most negative int64, printed in full as -9223372036854775808 in the expected messages; it
// lies outside every parameter's range.
constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();

// Default setup that leaves the stack as its scenario built it.
void noSetup(ApplicationStandIn&) {}

// A request refused over the socket: its code, and its message where the
// case fixes it.
struct ErrorCase {
  // Also becomes the generated test name once each non-alphanumeric character is replaced by an
  // underscore.
  const char* name;
  ControlMethod method;
  // Called after setup and given the stack, so a case can refer to presets it adds while building
  // the request.
  std::function<ControlParams(ApplicationStandIn&)> params;
  // Compared exactly with the response's error code.
  std::string code;
  // When empty, the message is not compared, only the code.
  std::optional<std::string> message;
  std::function<void(ApplicationStandIn&)> setup = noSetup;
  // Passed to parseSimulationScenario; the cases name "empty" or "qv30s", or keep this default.
  const char* scenario = "";
};

// Parameter builder for requests that carry no parameters at all.
ControlParams none(ApplicationStandIn&) { return {}; }

// Adapts a lambda that fills ControlParams into a builder that ignores the stack, e.g.
// with([](auto& p) { p.speed = 0; }) yields params with only speed set.
template <class F>
std::function<ControlParams(ApplicationStandIn&)> with(F fill) {
  // fill is captured by value, so the std::function owns its copy after with returns.
  return [fill](ApplicationStandIn&) {
    ControlParams params;
    fill(params);
    return params;
  };
}

class ServiceErrors : public ::testing::TestWithParam<ErrorCase> {};

// The steps run in a fixed order: build the stack, run setup, build params, ask once; params must
// come after setup because a builder may read what setup changed.
TEST_P(ServiceErrors, AreAnsweredWithTheirCode) {
  const auto& c = GetParam();
  ApplicationStandIn stack(
      ApplicationStandIn::Options{.scenario = parseSimulationScenario(c.scenario)});
  c.setup(stack);
  const auto response = stack.ask(c.method, c.params(stack));
  ASSERT_FALSE(response.ok);
  EXPECT_FALSE(response.result);
  ASSERT_TRUE(response.error);
  // Streams the received message so a wrong code shows what the service said.
  EXPECT_EQ(response.error->code, c.code) << response.error->message;
  if (c.message) {
    EXPECT_EQ(response.error->message, *c.message);
  }
  // Candidates appear only on the ambiguousKeyboard refusal, which is tested separately below.
  EXPECT_FALSE(response.error->candidates);
  // Every refused gated request is one failed call of the command line.
  const auto activity = stack.entries()->activity();
  // Each case asks exactly once, so any count other than one means a refusal was recorded twice or
  // not at all; this holds even for automationDisabled.
  EXPECT_EQ(activity.commandLine.count, 1);
  ASSERT_TRUE(activity.commandLine.lastCall);
  EXPECT_FALSE(activity.commandLine.lastCall->succeeded);
  // The recorded operation is the method's string form, the same text used on the wire.
  EXPECT_EQ(activity.commandLine.lastCall->operation, toString(c.method));
}

// Shared by the status case and the update case that pins the keyboard check ahead of the value
// checks.
const std::string kBadKeyboardMessage =
    "键盘 ID「046A-01E2@03100000」格式不对，应为 046A:01E2@03100000 这样的形式";

// The cases named "X before Y" send two faults in one request and fix which one is reported, so
// they pin the order of the service's checks: speed, colour, profile value, keyboard form, then
// value ranges such as brightness; activateProfile with 0 passes parsing and fails the model's
// range, while kSmallest fails parsing.
const std::vector<ErrorCase> kErrorCases = {
    {"keyboard id with a hyphen", ControlMethod::status,
     with([](auto& p) { p.keyboard = "046A-01E2@03100000"; }), "invalidArgument",
     kBadKeyboardMessage},
    {"keyboard id without its location", ControlMethod::battery,
     with([](auto& p) { p.keyboard = "046A:01E2"; }), "invalidArgument",
     "键盘 ID「046A:01E2」格式不对，应为 046A:01E2@03100000 这样的形式"},
    {"keyboard id with blanks is not trimmed", ControlMethod::effects,
     with([](auto& p) { p.keyboard = " 046A:01E2@03100000"; }), "invalidArgument", std::nullopt},
    {"unknown keyboard", ControlMethod::status,
     with([](auto& p) { p.keyboard = "046A:0999@03100000"; }), "keyboardNotFound",
     "未找到设备 046A:0999@03100000"},
    {"no keyboard attached", ControlMethod::status, none, "noKeyboard",
     "没有连接受支持的 ORVANE 键盘", [](ApplicationStandIn&) {}, "empty"},
    {"battery of a wired model", ControlMethod::battery, none, "noBattery", std::nullopt,
     [](ApplicationStandIn&) {}, "qv30s"},
    {"keyboard under a firmware update", ControlMethod::status, none, "firmwareUpdateInProgress",
     "这把键盘正在升级固件，请完成后再试", [](ApplicationStandIn& s) { s.holdFirmwareUpdate(); }},
    {"keyboard held by another program", ControlMethod::status, none, "deviceBusy",
     "另一个程序（ORVANE Ruzezuv 或 orvane 命令）正在使用这把键盘，请稍后再试",
     [](ApplicationStandIn& s) { s.lock->setBusy(DeviceBusyReason::inUse); }},
    {"keyboard locked by another program's firmware update", ControlMethod::update,
     with([](auto& p) { p.brightness = 1; }), "firmwareUpdateInProgress",
     "这把键盘正在升级固件，请完成后再试",
     [](ApplicationStandIn& s) { s.lock->setBusy(DeviceBusyReason::updatingFirmware); }},
    {"command line switched off", ControlMethod::keyboards, none, "automationDisabled",
     std::nullopt,
     [](ApplicationStandIn& s) { s.entries()->setEnabled(AutomationEntry::commandLine, false); }},
    {"activateProfile without profile", ControlMethod::activateProfile, none, "invalidArgument",
     "缺少参数 profile"},
    {"activateProfile 0 is refused by the range check", ControlMethod::activateProfile,
     with([](auto& p) { p.profile = 0; }), "invalidArgument",
     KeyboardModel::tarok75().name + " 只有 3 个配置档，没有配置 0"},
    {"activateProfile with the smallest integer", ControlMethod::activateProfile,
     with([](auto& p) { p.profile = kSmallest; }), "invalidArgument",
     "参数 profile 的值 -9223372036854775808 无效"},
    {"update without a setting", ControlMethod::update, none, "nothingToChange",
     "没有需要修改的设置"},
    {"update speed 0", ControlMethod::update, with([](auto& p) { p.speed = 0; }), "invalidArgument",
     std::nullopt},
    {"update with an unknown effect", ControlMethod::update,
     with([](auto& p) { p.effect = "Disco"; }), "unknownEffect", std::nullopt},
    {"update with a bad colour", ControlMethod::update, with([](auto& p) { p.color = "purple"; }),
     "invalidArgument", "颜色「purple」格式不对，请用 #RRGGBB，例如 #FF7200"},
    {"update: speed before colour", ControlMethod::update, with([](auto& p) {
       // Both speed and colour are bad; the speed error wins.
       p.speed = kSmallest;
       p.color = "purple";
     }),
     "invalidArgument", "参数 speed 的值 -9223372036854775808 无效"},
    {"update: colour before profile", ControlMethod::update, with([](auto& p) {
       p.color = "purple";
       p.profile = kSmallest;
     }),
     "invalidArgument", "颜色「purple」格式不对，请用 #RRGGBB，例如 #FF7200"},
    {"update: profile before keyboard", ControlMethod::update, with([](auto& p) {
       // brightness 1 is valid, so only the profile and the keyboard compete here, and the profile
       // wins.
       p.brightness = 1;
       p.profile = kSmallest;
       p.keyboard = "046A-01E2@03100000";
     }),
     "invalidArgument", "参数 profile 的值 -9223372036854775808 无效"},
    {"update: a malformed keyboard before the value checks", ControlMethod::update,
     with([](auto& p) {
       // Brightness 9 is out of range, yet the malformed keyboard is reported first.
       p.brightness = 9;
       p.keyboard = "046A-01E2@03100000";
     }),
     "invalidArgument", kBadKeyboardMessage},
    {"applyPreset without preset", ControlMethod::applyPreset, none, "invalidArgument",
     "缺少参数 preset"},
    {"applyPreset: an unknown name before a bad keyboard", ControlMethod::applyPreset,
     with([](auto& p) {
       // The preset lookup fails first, so the nonsense keyboard is never examined.
       p.preset = "Sunset";
       p.keyboard = "nonsense";
     }),
     "presetNotFound", "没有名为「Sunset」的预设"},
    {"applyPreset with an identifier of no preset", ControlMethod::applyPreset,
     with([](auto& p) { p.preset = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"; }), "presetNotFound",
     "没有名为「E621E1F8-C36C-495A-93FC-0C247A3E6E5F」的预设"},
    {"applyPreset of another model's preset", ControlMethod::applyPreset,
     [](ApplicationStandIn& s) {
       ControlParams p;
       // The preset is named by its ID string, and its product ID differs from the attached
       // keyboard's model, so the refusal is presetIncompatible rather than presetNotFound.
       p.preset = s.addPreset("Alien", 0x0079).id.description();
       return p;
     },
     "presetIncompatible", "预设「Alien」来自其他型号"},
    {"applyPreset to a profile the model lacks", ControlMethod::applyPreset,
     [](ApplicationStandIn& s) {
       // With no product ID the preset passes the compatibility check, so the failure comes from
       // profile 4, beyond the model's 3 profiles.
       s.addPreset("Ocean", std::nullopt);
       ControlParams p;
       p.preset = "Ocean";
       p.profile = 4;
       return p;
     },
     "invalidArgument", std::nullopt},
};

// gtest only accepts names made of letters, digits and underscores, so "update: speed before
// colour" becomes "update__speed_before_colour".
INSTANTIATE_TEST_SUITE_P(Errors, ServiceErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             // The cast avoids passing a negative char to isalnum, which is
                             // undefined behaviour.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// The dual scenario attaches two keyboards, so a status request that names none cannot choose and
// lists both candidates in this order.
TEST(ServiceErrorsDetails, AmbiguousKeyboardListsTheCandidates) {
  ApplicationStandIn stack(
      ApplicationStandIn::Options{.scenario = parseSimulationScenario("dual")});
  const auto response = stack.ask(ControlMethod::status);
  ASSERT_FALSE(response.ok);
  EXPECT_EQ(response.error->code, "ambiguousKeyboard");
  ASSERT_TRUE(response.error->candidates);
  ASSERT_EQ(response.error->candidates->size(), 2u);
  EXPECT_EQ(response.error->candidates->at(0).id, "046A:01E2@03100000");
  EXPECT_EQ(response.error->candidates->at(1).id, "046A:01E2@03200000");
  // Naming one of them settles it.
  ControlParams params;
  params.keyboard = "046A:01E2@03200000";
  const auto named = stack.ask(ControlMethod::battery, params);
  ASSERT_TRUE(named.ok);
  // 53 percent belongs to the second keyboard in this scenario, which shows that the named
  // keyboard was the one read.
  EXPECT_EQ(named.result->battery->percent, 53);
}

// Preset names are matched without regard to case, so "calm" matches both presets and the message
// lists their IDs in the order they were added, joined by "、".
TEST(ServiceErrorsDetails, PresetNamesThatDifferOnlyInCaseAreAmbiguous) {
  ApplicationStandIn stack;
  const auto first = stack.addPreset("Calm", std::nullopt);
  const auto second = stack.addPreset("CALM", std::nullopt);
  ControlParams params;
  params.preset = "calm";
  const auto response = stack.ask(ControlMethod::applyPreset, params);
  ASSERT_FALSE(response.ok);
  EXPECT_EQ(response.error->code, "ambiguousPreset");
  EXPECT_EQ(response.error->message, "有 2 个名为「calm」的预设，请用 ID 指定：" +
                                         first.id.description() + "、" + second.id.description());
  // The identifier picks one of them.
  params.preset = second.id.description();
  EXPECT_TRUE(stack.ask(ControlMethod::applyPreset, params).ok);
}

}  // namespace
}  // namespace orvane
