/*
 * Tests the shortcut actions that change keyboard settings. Each intent runs against a
 * ShortcutTestStack, and the test checks both the dialog it returns and what the stack's simulated
 * keyboard stores afterwards. SetUp makes the first profile active, so an action given no profile
 * lands on index 0. The expectRefused helper notes the hub's write count before each action, so a
 * refusal is shown to leave the keyboard unchanged. The cases cover lighting fields, sleep timers,
 * profile switching, colour text rules, prompts for blank input, models without lighting and
 * loading presets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "Shortcuts/ApplyPresetIntent.hpp"
#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/NeedsValueError.hpp"
#include "Shortcuts/SetBrightnessIntent.hpp"
#include "Shortcuts/SetLightingColorIntent.hpp"
#include "Shortcuts/SetLightingEffectIntent.hpp"
#include "Shortcuts/SetLightingSpeedIntent.hpp"
#include "Shortcuts/SetSleepTimersIntent.hpp"
#include "Shortcuts/SwitchProfileIntent.hpp"
#include "Shortcuts/TurnOffBacklightIntent.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane {
namespace {

using testing::ShortcutTestStack;

class ChangingActionsTest : public ::testing::Test {
 protected:
  // The keyboard starts on its first profile, so that an action without a
  // profile writes "配置 1".
  void SetUp() override { stack.automation.activateProfile(0, std::nullopt); }

  // Runs the action and expects IntentFailure with `message`, with nothing
  // written to the keyboard.
  void expectRefused(const std::function<void()>& action, const std::string& message) {
    // The count is taken before the action runs, so a write made just before the throw still shows
    // up as a difference at the end.
    const int writes = stack.hub->writeCount();
    try {
      action();
      // This line is reached only when the action returns normally. ADD_FAILURE records the
      // failure but does not return, so the write-count check below still runs.
      ADD_FAILURE() << "not refused: " << message;
    } catch (const IntentFailure& failure) {
      EXPECT_EQ(failure.message(), message);
    }
    // This check runs whether or not the refusal arrived, so an action that is refused but has
    // already written is still caught.
    EXPECT_EQ(stack.hub->writeCount(), writes) << message;
  }

  ShortcutTestStack stack;
  // This dependency is built once from the stack. Every intent in these tests shares it, so they
  // all act on the same simulated hub and stores.
  AutomationDependency automation = stack.dependency();
};

TEST_F(ChangingActionsTest, LightingActionsWriteTheActiveOrChosenProfile) {
  // Each case holds the intent to run, the dialog it must return, the zero-based profile index to
  // inspect and a check on that profile's stored settings.
  struct Case {
    std::string name;
    std::function<IntentResult<>()> run;
    std::string dialog;
    int profile;
    std::function<bool(const ProfileSettings&)> stored;
  };
  const std::vector<Case> cases = {
      {"backlight off",
       [&] {
         // Both optional arguments are empty, meaning no profile and no keyboard are chosen, so
         // the active profile set in SetUp (index 0) is the one written.
         return TurnOffBacklightIntent{std::nullopt, std::nullopt, automation}.perform();
       },
       "已更新配置 1：亮度 灭", 0, [](const ProfileSettings& s) { return s.brightness == 0; }},
      {"brightness",
       [&] {
         // The full level is expected to be stored as 4, the same number
         // value(BrightnessLevel::full) gives in the option table tests.
         return SetBrightnessIntent{BrightnessLevel::full, std::nullopt, std::nullopt, automation}
             .perform();
       },
       "已更新配置 1：亮度 全亮", 0, [](const ProfileSettings& s) { return s.brightness == 4; }},
      {"slowest speed",
       [&] {
         // The slowest level stores speed 0 while the dialog says "1 / 5". Stored speed counts
         // from zero and the shown speed counts from one.
         return SetLightingSpeedIntent{SpeedLevel::slowest, std::nullopt, std::nullopt, automation}
             .perform();
       },
       "已更新配置 1：速度 1 / 5", 0, [](const ProfileSettings& s) { return s.speed == 0; }},
      {"effect on profile 2",
       [&] {
         // ProfileSlot::second writes index 1, so this case reads stack.profile(1) rather than the
         // active profile.
         return SetLightingEffectIntent{LightingEffectOption::breathing, ProfileSlot::second,
                                        std::nullopt, automation}
             .perform();
       },
       "已更新配置 2：灯效 呼吸", 1, [](const ProfileSettings& s) { return s.effect == 2; }},
      {"sleep off only",
       [&] {
         // Only the sleep timer is given. The check also expects deepSleepMinutes to read 30, so
         // the omitted timer is left at that value and not cleared.
         return SetSleepTimersIntent{0, std::nullopt, std::nullopt, std::nullopt, automation}
             .perform();
       },
       "已更新配置 1：休眠 不休眠", 0,
       [](const ProfileSettings& s) { return s.sleepSeconds == 0 && s.deepSleepMinutes == 30; }},
      {"both timers on profile 3",
       [&] {
         // Both timers are set together on the third slot (index 2). 30 seconds and 300 minutes
         // are accepted, while RefusalsWriteNothing rejects 10 and 301 seconds.
         return SetSleepTimersIntent{30, 300, ProfileSlot::third, std::nullopt, automation}
             .perform();
       },
       "已更新配置 3：休眠 30 秒，深度休眠 300 分钟", 2,
       [](const ProfileSettings& s) { return s.sleepSeconds == 30 && s.deepSleepMinutes == 300; }},
      {"random colour",
       [&] {
         // With the random option the malformed text "#zz" causes no refusal, because that text is
         // only read for the custom option.
         return SetLightingColorIntent{LightingColorOption::random, "#zz", std::nullopt,
                                       std::nullopt, automation}
             .perform();
       },
       "已更新配置 1：颜色 随机颜色", 0, [](const ProfileSettings& s) { return s.randomColor; }},
  };
  // The cases run in order against one stack, so later cases see the writes of earlier ones. Each
  // check therefore looks only at the field its own action set.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run().dialog, c.dialog);
    EXPECT_TRUE(c.stored(stack.profile(c.profile)));
  }
}

TEST_F(ChangingActionsTest, SwitchProfile) {
  // Choosing the third slot must make configuration().activeProfile equal 2, since slots are
  // one-based and indices zero-based. The dialog is checked only for its opening profile title and
  // a brightness part.
  const auto result = SwitchProfileIntent{ProfileSlot::third, std::nullopt, automation}.perform();
  EXPECT_EQ(stack.configuration().activeProfile, 2);
  EXPECT_TRUE(result.dialog.starts_with("已切换到配置 3（")) << result.dialog;
  EXPECT_TRUE(result.dialog.find(" · 亮度 ") != std::string::npos) << result.dialog;
}

// Custom text has surrounding spaces and tabs trimmed, takes an optional '#', and is stored in
// upper case. A fixed option ignores any text: red with "#00FF00" still stores "#FF0000", and
// skyBlue needs no text at all.
TEST_F(ChangingActionsTest, ColourRule) {
  struct Case {
    LightingColorOption option;
    std::optional<std::string> hex;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {LightingColorOption::custom, " ff7200 ", "#FF7200"},
      {LightingColorOption::custom, "\tFF7200", "#FF7200"},
      {LightingColorOption::custom, "#3153ff", "#3153FF"},
      {LightingColorOption::red, "#00FF00", "#FF0000"},
      {LightingColorOption::skyBlue, std::nullopt, "#0099FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex.value_or("(none)"));
    const auto result =
        SetLightingColorIntent{c.option, c.hex, std::nullopt, std::nullopt, automation}.perform();
    EXPECT_EQ(result.dialog, "已更新配置 1：颜色 " + c.stored);
    const auto stored = stack.profile(0);
    // Every case expects randomColor to be false after the write, so choosing a fixed or custom
    // colour turns random colour off.
    EXPECT_FALSE(stored.randomColor);
    EXPECT_EQ(stored.color.description(), c.stored);
  }
}

TEST_F(ChangingActionsTest, MalformedColourFailsQuotingTheTextAsTyped) {
  // The rejected inputs are a three-digit short form, a doubled '#', a '+' prefix, a space inside
  // the digits, a leading newline and non-hex text. A leading newline is refused even though
  // leading spaces and tabs are trimmed in ColourRule. The message quotes the input exactly as
  // typed, whitespace included.
  for (const std::string hex : {"#FFF", "##FF7200", "+FFFFF", " #FF72 00 ", "\nFF7200", "红色"}) {
    expectRefused(
        [&] {
          SetLightingColorIntent{LightingColorOption::custom, hex, std::nullopt, std::nullopt,
                                 automation}
              .perform();
        },
        "颜色「" + hex + "」格式不对，请用 #RRGGBB，例如 #FF7200");
  }
}

// Missing, empty or whitespace-only text, including the ideographic space U+3000, raises
// NeedsValueError for parameter "hex". So blank text prompts for a value instead of failing the
// action.
TEST_F(ChangingActionsTest, BlankCustomColourAsksForTheText) {
  // One count is taken for all four attempts, so a single write by any of them fails the final
  // check.
  const int writes = stack.hub->writeCount();
  for (const std::optional<std::string>& hex :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("   "), std::optional<std::string>(" \t\u3000")}) {
    try {
      SetLightingColorIntent{LightingColorOption::custom, hex, std::nullopt, std::nullopt,
                             automation}
          .perform();
      // A normal return means no prompt was raised. ADD_FAILURE keeps the loop going so the
      // remaining inputs are still tried.
      ADD_FAILURE() << "no prompt";
    } catch (const NeedsValueError& prompt) {
      EXPECT_EQ(prompt.parameter(), "hex");
      EXPECT_EQ(prompt.dialog(), "请输入颜色，例如 #FF7200");
    }
  }
  EXPECT_EQ(stack.hub->writeCount(), writes);
}

TEST_F(ChangingActionsTest, RefusalsWriteNothing) {
  // The refusal for an effect the model lacks begins with this model name.
  const std::string model = KeyboardModel::tarok75().name;
  expectRefused(
      [&] {
        // 10 seconds falls below the allowed range of 30 to 300 seconds and is not the 0 that
        // turns sleep off.
        SetSleepTimersIntent{10, std::nullopt, std::nullopt, std::nullopt, automation}.perform();
      },
      "休眠时间须为 0（不休眠）或 30–300 秒，收到 10");
  expectRefused(
      [&] {
        // The sleep value 0 is allowed, but a deep sleep of 5 minutes is below its minimum of 15,
        // and the message reports the bad field.
        SetSleepTimersIntent{0, 5, std::nullopt, std::nullopt, automation}.perform();
      },
      "深度休眠须为 0（不休眠）或 15–300 分钟，收到 5");
  expectRefused(
      [&] {
        // 301 seconds is one above the upper limit of 300.
        SetSleepTimersIntent{301, std::nullopt, std::nullopt, std::nullopt, automation}.perform();
      },
      "休眠时间须为 0（不休眠）或 30–300 秒，收到 301");
  expectRefused(
      [&] {
        // With no timer given there is nothing to change, and that is refused rather than treated
        // as success.
        SetSleepTimersIntent{std::nullopt, std::nullopt, std::nullopt, std::nullopt, automation}
            .perform();
      },
      "没有需要修改的设置");
  expectRefused(
      [&] {
        // rainbowRain exists as an option, but this model does not offer it. The message lists the
        // effects the model does offer, in the model's own order.
        SetLightingEffectIntent{LightingEffectOption::rainbowRain, std::nullopt, std::nullopt,
                                automation}
            .perform();
      },
      model +
          " 没有「彩虹雨」灯效，可选：波纹、光谱、呼吸、霓虹、曲线、折返、放射、扩散、单点亮、常亮"
          "、自定义");
  expectRefused(
      [&] {
        // The identifier parses but names no connected keyboard, so the action is refused with
        // "device not found" before anything is written.
        TurnOffBacklightIntent{
            std::nullopt, KeyboardEntity{"046A:0999@00000001", "ORVANE 键盘（未连接）", "00000001"},
            automation}
            .perform();
      },
      "未找到设备 046A:0999@00000001");
}

TEST_F(ChangingActionsTest, ModelWithoutLightingRefusesLightingFields) {
  // This separate stack's only keyboard is built by keyboardOf(0x0077), and the expected message
  // says that model has no backlight.
  ShortcutTestStack unlit(testing::keyboardOf(0x0077));
  const std::string model = unlit.keyboard().model()->name;
  try {
    TurnOffBacklightIntent{std::nullopt, std::nullopt, unlit.dependency()}.perform();
    FAIL() << "not refused";
  } catch (const IntentFailure& failure) {
    EXPECT_EQ(failure.message(), model + " 没有背光，不能设置亮度");
  }
  // The zero is checked on this test's own unlit hub, not on the fixture's stack.
  EXPECT_EQ(unlit.hub->writeCount(), 0);
}

TEST_F(ChangingActionsTest, ApplyPresetNamesTheChosenEntity) {
  ProfileSettings settings = stack.profile(0);
  settings.effect = 2;  // 呼吸
  settings.brightness = 2;
  const auto preset = stack.addPreset("办公室", KeyboardModel::tarok75().productID, settings);
  PresetEntity chosen = PresetEntity::from(preset);
  // The entity is renamed after it is built. The dialog must use this entity name, not the name
  // saved in the store.
  chosen.name = "旧名字";

  const auto result =
      ApplyPresetIntent{chosen, ProfileSlot::second, std::nullopt, automation}.perform();
  // The text in brackets sums up the loaded settings: effect code 2 is shown by its title, and
  // brightness 2 by the title of the medium level.
  EXPECT_EQ(result.dialog, "已把预设「旧名字」载入配置 2（呼吸 · 亮度 中）");
  EXPECT_EQ(stack.profile(1).effect, 2);
  EXPECT_EQ(stack.profile(1).brightness, 2);
  // The store records which origin listed it, and applying a preset must list under the automation
  // origin.
  EXPECT_EQ(stack.presets->listedUnder, DiagnosticOrigin::automation);

  // A preset saved for another product ID is refused, not loaded onto this model.
  const auto foreign = stack.addPreset("别的型号", 0x0999, settings);
  expectRefused(
      [&] {
        ApplyPresetIntent{PresetEntity::from(foreign), std::nullopt, std::nullopt, automation}
            .perform();
      },
      "预设「别的型号」来自其他型号");
  expectRefused(
      [&] {
        // A freshly random id matches no stored preset, so the action reports the preset as
        // deleted.
        ApplyPresetIntent{PresetEntity{UUID::random(), "已删", std::nullopt}, std::nullopt,
                          std::nullopt, automation}
            .perform();
      },
      "预设已被删除");
}

}  // namespace
}  // namespace orvane
