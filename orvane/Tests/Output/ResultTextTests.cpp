/*
 * Checks the plain-text formatters in ResultText: profile summaries, the status view with its
 * active-profile marker, the keyboard, effect and preset lists, and the watch line. Each case
 * builds its values by hand with only the fields it needs, so unset optionals show how each
 * formatter handles absent data.
 */
#include <gtest/gtest.h>

#include "Output/ResultText.hpp"

namespace orvane {
namespace {

// Sets only the profile number; with everything else unset the summary reports no backlight.
ControlProfile profile(std::int64_t number) {
  ControlProfile value;
  value.profile = number;
  return value;
}

TEST(ResultTextTest, ProfileSummary) {
  struct Case {
    std::string name;
    ControlProfile profile;
    std::string expected;
  };
  // The summary shows the local effect name, not the English one, brightness out of 4 and speed
  // out of 5, joined by " · ".
  ControlProfile full = profile(1);
  full.effect = "呼吸";
  full.effectEnglishName = "Breathing";
  full.brightness = 4;
  full.speed = 3;
  full.sleepSeconds = 60;
  // The random-colour flag wins over a stored colour, which is then not shown.
  ControlProfile random = profile(2);
  random.randomColor = true;
  random.color = "#112233";
  ControlProfile fixed = profile(3);
  fixed.randomColor = false;
  fixed.color = "#FF7200";
  ControlProfile noSleep = profile(1);
  noSleep.sleepSeconds = 0;
  // Sleep of 300 with deep sleep 0 shows both parts; deepOn sets only deep sleep, so only that
  // part appears.
  ControlProfile deep = profile(2);
  deep.sleepSeconds = 300;
  deep.deepSleepMinutes = 0;
  ControlProfile deepOn = profile(2);
  deepOn.deepSleepMinutes = 30;
  // The escape byte and the newline are dropped, but the printable "[31m" that followed the escape
  // is kept.
  ControlProfile hostile = profile(1);
  hostile.effect = "呼\x1b[31m吸\n";
  const Case cases[] = {
      {"nothing", profile(1), "配置 1：无背光"},
      {"sleep off only", noSleep, "配置 1：不休眠"},
      {"all lighting", full, "配置 1：呼吸 · 亮度 4/4 · 速度 3/5 · 休眠 60 秒"},
      {"random beats colour", random, "配置 2：随机颜色"},
      {"fixed colour", fixed, "配置 3：颜色 #FF7200"},
      {"deep sleep off", deep, "配置 2：休眠 300 秒 · 不深度休眠"},
      {"deep sleep on", deepOn, "配置 2：深度休眠 30 分钟"},
      {"control characters dropped", hostile, "配置 1：呼[31m吸"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResultText::profileSummary(c.profile), c.expected) << c.name;
  }
}

TEST(ResultTextTest, StatusMarksTheActiveProfile) {
  ControlStatus status;
  status.summary = "QV TAROK 75 · 有线";
  status.activeProfile = 2;
  status.profiles = std::vector<ControlProfile>{profile(1), profile(2), profile(3)};
  ControlResult result;
  result.status = status;
  // A blank line separates the summary from the profiles; the active one is prefixed "* ", the
  // rest two spaces.
  EXPECT_EQ(ResultText::status(result),
            "QV TAROK 75 · 有线\n\n  配置 1：无背光\n* 配置 2：无背光\n  配置 3：无背光");

  result.status->activeProfile.reset();
  EXPECT_EQ(ResultText::status(result),
            "QV TAROK 75 · 有线\n\n  配置 1：无背光\n  配置 2：无背光\n  配置 3：无背光");

  // With no profiles the summary stands alone, without a trailing blank line.
  result.status->profiles = std::vector<ControlProfile>{};
  EXPECT_EQ(ResultText::status(result), "QV TAROK 75 · 有线");

  // Without a status the message is shown, or the fixed completion text when there is none.
  ControlResult messageOnly;
  EXPECT_EQ(ResultText::status(messageOnly), "完成");
  messageOnly.message = "好了";
  EXPECT_EQ(ResultText::status(messageOnly), "好了");
}

TEST(ResultTextTest, Lists) {
  ControlKeyboard keyboard{
      "046A:01E2@03100000", "ORVANE QV TAROK 75", "QV TAROK 75", "USB", "0.1.1.7", true};
  // A non-configurable keyboard gets an extra note at the end of its line, and the control byte in
  // its name is dropped.
  ControlKeyboard bare = keyboard;
  bare.configurable = false;
  bare.name = "Other\x07";
  // A preset without a model is listed with the any-model text in its place.
  ControlPreset preset{"6F9619FF-8B86-D011-B42D-00C04FC964FF", "夜间", std::nullopt, {}};
  ControlPreset modelPreset = preset;
  modelPreset.model = "QV TAROK 75";

  struct Case {
    std::string name;
    std::function<std::string(const ControlResult&)> text;
    ControlResult result;
    std::string expected;
  };
  ControlResult keyboards;
  keyboards.keyboards = std::vector<ControlKeyboard>{keyboard, bare};
  ControlResult emptyKeyboards;
  emptyKeyboards.keyboards = std::vector<ControlKeyboard>{};
  ControlResult effects;
  effects.effects = std::vector<ControlEffect>{{"呼吸", "Breathing"}, {"常亮", "Static"}};
  ControlResult namedEffects = effects;
  namedEffects.keyboard = keyboard;
  ControlResult noEffects;
  noEffects.effects = std::vector<ControlEffect>{};
  ControlResult noEffectsNamed = noEffects;
  noEffectsNamed.keyboard = keyboard;
  ControlResult presets;
  presets.presets = std::vector<ControlPreset>{preset, modelPreset};
  // Effects without a keyboard fall back to a generic word for the keyboard; absent and empty
  // keyboard or preset lists give the same text.
  const Case cases[] = {
      {"keyboards", ResultText::keyboards, keyboards,
       "046A:01E2@03100000  ORVANE QV TAROK 75  USB  固件 0.1.1.7\n"
       "046A:01E2@03100000  Other  USB  固件 0.1.1.7  （没有配置接口）"},
      {"no keyboards", ResultText::keyboards, emptyKeyboards, "没有连接受支持的 ORVANE 键盘"},
      {"keyboards absent", ResultText::keyboards, ControlResult{}, "没有连接受支持的 ORVANE 键盘"},
      {"effects", ResultText::effects, effects,
       "键盘 的灯效：\n  呼吸（Breathing）\n  常亮（Static）"},
      {"effects named", ResultText::effects, namedEffects,
       "ORVANE QV TAROK 75 的灯效：\n  呼吸（Breathing）\n  常亮（Static）"},
      {"no effects", ResultText::effects, noEffects, "这把键盘 没有背光灯效"},
      {"no effects named", ResultText::effects, noEffectsNamed, "ORVANE QV TAROK 75 没有背光灯效"},
      {"presets", ResultText::presets, presets,
       "夜间  任何型号  6F9619FF-8B86-D011-B42D-00C04FC964FF\n"
       "夜间  QV TAROK 75  6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"no presets", ResultText::presets, ControlResult{}, "还没有保存灯光预设"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text(c.result), c.expected) << c.name;
  }
}

TEST(ResultTextTest, WatchLine) {
  // The watch line adds the active profile's summary; when profiles is empty only its number is
  // shown.
  ControlChange change{"046A:01E2@03100000", 2, {profile(1), profile(2)}};
  change.profiles[1].brightness = 3;
  EXPECT_EQ(ResultText::watchLine(change, "14:03:27"),
            "[14:03:27] 046A:01E2@03100000 当前 配置 2：亮度 3/4");
  change.profiles.clear();
  EXPECT_EQ(ResultText::watchLine(change, "14:03:27"), "[14:03:27] 046A:01E2@03100000 当前 配置 2");
}

}  // namespace
}  // namespace orvane
