/*
 * Tests that ShortcutCommands turns shortcut text parameters into keyboard actions over a
 * simulated keyboard stack. Each test gets a fresh fixture, so its stack starts with the default
 * keyboard and no presets. One test traces valid texts through to the profile the keyboard reads
 * back. Another shows that texts naming nothing are refused with a ShortcutArgumentError before
 * any write reaches the hub. Others cover errors passed through from the actions, entity listings
 * and app shortcuts run by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/NeedsValueError.hpp"
#include "Shortcuts/ShortcutArgumentError.hpp"
#include "Shortcuts/ShortcutCommands.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane {
namespace {

using testing::ShortcutTestStack;

class ShortcutCommandsTest : public ::testing::Test {
 protected:
  // Declared before `commands` so that it is built first; `commands` takes its dependency from it.
  ShortcutTestStack stack;
  ShortcutCommands commands{stack.dependency()};
  const std::string keyboard = SimulatedKeyboardHub::primaryKeyboardID.description();
};

TEST_F(ShortcutCommandsTest, TextParametersReachTheActions) {
  // Profile texts count from 1 and profile() indexes from 0, so "2" is checked as profile(1);
  // "low" reads back as brightness 1.
  EXPECT_EQ(commands.setBrightness("low", "2", keyboard), "已更新配置 2：亮度 低");
  EXPECT_EQ(stack.profile(1).brightness, 1);
  // Without a profile: the active one, which the simulated keyboard starts on.
  EXPECT_EQ(commands.setLightingSpeed("5", "", ""), "已更新配置 2：速度 5 / 5");
  // The keyboard may be given in lower-case hex with its location.
  EXPECT_EQ(commands.setLightingEffect("Single Key", "", "046a:01e2@03100000"),
            "已更新配置 2：灯效 单点亮");
  // Blanks around custom hex are dropped and the digits upper-cased, so " 00d70f " becomes
  // #00D70F; profile texts get no such trimming (see " 1" below).
  EXPECT_EQ(commands.setLightingColor("custom", " 00d70f ", "", ""), "已更新配置 2：颜色 #00D70F");
  // The third argument picks profile 3, read back as profile(2).
  EXPECT_EQ(commands.setSleepTimers("", "0", "3", ""), "已更新配置 3：深度休眠 不休眠");
  EXPECT_EQ(stack.profile(2).deepSleepMinutes, 0);
  EXPECT_EQ(commands.turnOffBacklight("", ""), "已更新配置 2：亮度 灭");
  EXPECT_TRUE(commands.switchProfile("3", "").starts_with("已切换到配置 3（"));
  EXPECT_EQ(commands.getBattery("").value, 95);
  // The switch on the line above made 3 the active profile, and the preset below lands there.
  EXPECT_EQ(commands.getKeyboardStatus(keyboard).value.activeProfile, 3);

  const auto preset = stack.addPreset("夜间", std::nullopt, stack.profile(0));
  EXPECT_TRUE(commands.applyPreset(preset.id.description(), "", "")
                  .starts_with("已把预设「夜间」载入配置 3（"));
  // Lower-case UUID text names the same preset; a deleted one is refused by automation.
  std::string lower = preset.id.description();
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_NO_THROW(commands.applyPreset(lower, "", ""));
  // A random UUID names no stored preset, so the action itself fails with IntentFailure rather
  // than an argument error.
  EXPECT_THROW(commands.applyPreset(UUID::random().description(), "", ""), IntentFailure);
}

TEST_F(ShortcutCommandsTest, TextsThatNameNothingAreRefusedBeforeAnythingRuns) {
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string parameter;
    std::string message;
  };
  // Each case pairs a call with the parameter name and message its ShortcutArgumentError must
  // carry; a different exception type escapes the loop and fails the test.
  const std::vector<Case> cases = {
      {"profile 0", [&] { commands.switchProfile("0", ""); }, "profile",
       "配置档「0」不是可选的值，可选：1、2、3"},
      {"profile with a blank", [&] { commands.turnOffBacklight(" 1", ""); }, "profile",
       "配置档「 1」不是可选的值，可选：1、2、3"},
      {"empty required profile", [&] { commands.switchProfile("", ""); }, "profile",
       "配置档「」不是可选的值，可选：1、2、3"},
      {"brightness case", [&] { commands.setBrightness("Off", "", ""); }, "brightness",
       "亮度「Off」不是可选的值，可选：off、low、medium、high、full"},
      {"speed 0", [&] { commands.setLightingSpeed("0", "", ""); }, "speed",
       "速度「0」不是可选的值，可选：1、2、3、4、5"},
      {"effect by Chinese name", [&] { commands.setLightingEffect("波纹", "", ""); }, "effect",
       "灯效「波纹」不是可选的值，可选：Wave、Spectrum、Breathing、Rolling、Curve、Scan、"
       "Radiation、Ripples、Single Key、Static、Custom、Rainbow Rain、RGB Static、Lightning、"
       "Flame、Battle"},
      {"colour as hex", [&] { commands.setLightingColor("#FF0000", "", "", ""); }, "color",
       "颜色「#FF0000」不是可选的值，可选：random、red、orange、yellow、green、skyBlue、blue、"
       "purple、magenta、pink、white、custom"},
      {"sleep seconds", [&] { commands.setSleepTimers("1.5", "", "", ""); }, "sleepSeconds",
       "休眠（秒）「1.5」不是整数"},
      {"deep sleep minutes", [&] { commands.setSleepTimers("", " 30", "", ""); },
       "deepSleepMinutes", "深度休眠（分钟）「 30」不是整数"},
      {"huge number", [&] { commands.setSleepTimers("99999999999999999999", "", "", ""); },
       "sleepSeconds", "休眠（秒）「99999999999999999999」不是整数"},
      {"keyboard", [&] { commands.turnOffBacklight("", "046A:01E2"); }, "keyboard",
       "键盘「046A:01E2」不是键盘标识，格式为 VVVV:PPPP@LLLLLLLL（十六进制）"},
      {"preset", [&] { commands.applyPreset("夜间", "", ""); }, "preset",
       "预设「夜间」不是预设标识（UUID）"},
      {"preset list", [&] { commands.presets({"nope"}); }, "preset",
       "预设「nope」不是预设标识（UUID）"},
      {"unknown app shortcut", [&] { commands.runAppShortcut("lights-out"); }, "name",
       "没有名为「lights-out」的快捷指令"},
      {"app shortcut with a parameter", [&] { commands.runAppShortcut("switch-profile"); }, "name",
       "快捷指令「切换配置档」需要先填写参数，不能直接运行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // ADD_FAILURE rather than FAIL, so that the loop goes on to the remaining cases.
      ADD_FAILURE() << "not refused";
    } catch (const ShortcutArgumentError& error) {
      EXPECT_EQ(error.parameter(), c.parameter);
      EXPECT_EQ(error.message(), c.message);
    }
  }
  // Zero writes shows that every refusal came before the keyboard was touched.
  EXPECT_EQ(stack.hub->writeCount(), 0);
}

TEST_F(ShortcutCommandsTest, ActionErrorsPassThrough) {
  // A blank custom hex passes parsing but the action needs a value. "-30" parses as an integer,
  // unlike "1.5" above, and only the range check refuses it.
  EXPECT_THROW(commands.setLightingColor("custom", "  ", "", ""), NeedsValueError);
  try {
    commands.setSleepTimers("-30", "", "", "");
    FAIL() << "not refused";
  } catch (const IntentFailure& failure) {
    EXPECT_EQ(failure.message(), "休眠时间须为 0（不休眠）或 30–300 秒，收到 -30");
  }
  EXPECT_EQ(stack.hub->writeCount(), 0);
}

TEST_F(ShortcutCommandsTest, EntityListings) {
  ASSERT_EQ(commands.keyboards().size(), 1u);
  EXPECT_EQ(commands.keyboards().front().id, keyboard);
  // Ids that match no keyboard, here "x", are dropped from the listing.
  EXPECT_EQ(commands.keyboards({"x", keyboard}).size(), 1u);
  const auto a = stack.addPreset("Rouge", std::nullopt);
  const auto b = stack.addPreset("Bleu", std::nullopt);
  EXPECT_EQ(commands.presets().size(), 2u);
  EXPECT_EQ(commands.presets({b.id.description()}).front().name, "Bleu");
  // The lower-case "rou" still finds "Rouge".
  EXPECT_EQ(commands.searchPresets("rou").front().id, a.id);
}

TEST_F(ShortcutCommandsTest, ParameterlessAppShortcutsRun) {
  // Backlight-off acts on the active profile 2, so profile(1) reads brightness 0.
  EXPECT_EQ(commands.runAppShortcut("backlight-off"), "已更新配置 2：亮度 灭");
  EXPECT_EQ(stack.profile(1).brightness, 0);
  EXPECT_EQ(commands.runAppShortcut("keyboard-battery"),
            stack.keyboard().displayName() + " 电量 95%（充电中）");
  EXPECT_EQ(commands.runAppShortcut("keyboard-status"), commands.getKeyboardStatus("").dialog);
}

}  // namespace
}  // namespace orvane
