/*
 * Tests the option tables behind shortcut parameters. For each option enum, optionTable<Option>()
 * gives a type name and ordered cases, each with a raw value and display data. optionFromRawValue
 * parses raw text back into an option, and the free functions index, value and effect turn options
 * into what keyboard automation receives. The two helper templates flatten a table into its raw
 * values or titles, so a whole table can be compared with one expectation, order included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "Shortcuts/BrightnessLevel.hpp"
#include "Shortcuts/LightingColorOption.hpp"
#include "Shortcuts/LightingEffectOption.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/SpeedLevel.hpp"

namespace orvane {
namespace {

// Results are collected in table order, so comparisons check the order as well as the contents.
template <class Option>
std::vector<std::string> rawValues() {
  std::vector<std::string> result;
  for (const auto& entry : optionTable<Option>().cases()) result.push_back(entry.rawValue);
  return result;
}

template <class Option>
std::vector<std::string> titles() {
  std::vector<std::string> result;
  for (const auto& entry : optionTable<Option>().cases()) result.push_back(entry.display.title);
  return result;
}

TEST(ShortcutOptions, RawValuesTitlesAndTypeNamesInDeclarationOrder) {
  EXPECT_EQ(optionTable<ProfileSlot>().typeName(), "配置档");
  EXPECT_EQ(rawValues<ProfileSlot>(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(titles<ProfileSlot>(), (std::vector<std::string>{"配置 1", "配置 2", "配置 3"}));

  EXPECT_EQ(optionTable<BrightnessLevel>().typeName(), "亮度");
  EXPECT_EQ(rawValues<BrightnessLevel>(),
            (std::vector<std::string>{"off", "low", "medium", "high", "full"}));
  EXPECT_EQ(titles<BrightnessLevel>(), (std::vector<std::string>{"灭", "低", "中", "高", "全亮"}));

  EXPECT_EQ(optionTable<SpeedLevel>().typeName(), "灯效速度");
  EXPECT_EQ(rawValues<SpeedLevel>(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(titles<SpeedLevel>(),
            (std::vector<std::string>{"1 / 5（最慢）", "2 / 5（较慢）", "3 / 5（适中）",
                                      "4 / 5（较快）", "5 / 5（最快）"}));

  EXPECT_EQ(optionTable<LightingEffectOption>().typeName(), "灯效");
  // Raw values are English effect names and titles are Chinese, and the two lists must stay
  // aligned entry by entry.
  EXPECT_EQ(
      rawValues<LightingEffectOption>(),
      (std::vector<std::string>{"Wave", "Spectrum", "Breathing", "Rolling", "Curve", "Scan",
                                "Radiation", "Ripples", "Single Key", "Static", "Custom",
                                "Rainbow Rain", "RGB Static", "Lightning", "Flame", "Battle"}));
  EXPECT_EQ(titles<LightingEffectOption>(),
            (std::vector<std::string>{"波纹", "光谱", "呼吸", "霓虹", "曲线", "折返", "放射",
                                      "扩散", "单点亮", "常亮", "自定义", "彩虹雨", "RGB常亮",
                                      "闪电", "火焰", "对战"}));

  EXPECT_EQ(optionTable<LightingColorOption>().typeName(), "灯光颜色");
  EXPECT_EQ(rawValues<LightingColorOption>(),
            (std::vector<std::string>{"random", "red", "orange", "yellow", "green", "skyBlue",
                                      "blue", "purple", "magenta", "pink", "white", "custom"}));
  EXPECT_EQ(titles<LightingColorOption>(),
            (std::vector<std::string>{"随机颜色", "红色", "橙色", "黄色", "绿色", "天蓝", "蓝色",
                                      "紫色", "品红", "粉红", "白色", "自定义颜色"}));
}

// Matching is exact: case, surrounding spaces and synonyms do not count. For example, "1" matches
// both a profile slot and a speed, "4" matches only a speed because there are three slots, and "0"
// matches nothing even though it is a synonym of BrightnessLevel::off.
TEST(ShortcutOptions, RawValuesMatchExactly) {
  struct Case {
    std::string text;
    bool profile;
    bool brightness;
    bool speed;
    bool effect;
    bool color;
  };
  const std::vector<Case> cases = {
      {"1", true, false, true, false, false},
      {"0", false, false, false, false, false},
      {"4", false, false, true, false, false},
      {" 1", false, false, false, false, false},
      {"first", false, false, false, false, false},
      {"off", false, true, false, false, false},
      {"Off", false, false, false, false, false},
      {"full ", false, false, false, false, false},
      {"Single Key", false, false, false, true, false},
      {"SingleKey", false, false, false, false, false},
      {"single key", false, false, false, false, false},
      {"Static", false, false, false, true, false},
      {"staticLight", false, false, false, false, false},
      {"skyBlue", false, false, false, false, true},
      {"skyblue", false, false, false, false, false},
      {"#FF0000", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(optionFromRawValue<ProfileSlot>(c.text).has_value(), c.profile);
    EXPECT_EQ(optionFromRawValue<BrightnessLevel>(c.text).has_value(), c.brightness);
    EXPECT_EQ(optionFromRawValue<SpeedLevel>(c.text).has_value(), c.speed);
    EXPECT_EQ(optionFromRawValue<LightingEffectOption>(c.text).has_value(), c.effect);
    EXPECT_EQ(optionFromRawValue<LightingColorOption>(c.text).has_value(), c.color);
  }
  EXPECT_EQ(optionFromRawValue<ProfileSlot>("1"), ProfileSlot::first);
  EXPECT_EQ(optionFromRawValue<BrightnessLevel>("off"), BrightnessLevel::off);
  // The raw value "Static" maps to the enumerator staticLight, so raw values are not the
  // enumerator names.
  EXPECT_EQ(optionFromRawValue<LightingEffectOption>("Static"), LightingEffectOption::staticLight);
}

TEST(ShortcutOptions, ValuesHandedToKeyboardAutomation) {
  // Slots become zero-based indices: the first slot gives 0 and the third gives 2.
  EXPECT_EQ(index(ProfileSlot::first), 0);
  EXPECT_EQ(index(ProfileSlot::third), 2);
  EXPECT_EQ(value(BrightnessLevel::off), 0);
  EXPECT_EQ(value(BrightnessLevel::full), 4);
  EXPECT_EQ(value(SpeedLevel::slowest), 0);
  EXPECT_EQ(value(SpeedLevel::fastest), 4);
  // effect returns the effect's title text rather than its raw value, as in "RGB常亮" for rgbStatic.
  EXPECT_EQ(effect(LightingEffectOption::wave), "波纹");
  EXPECT_EQ(effect(LightingEffectOption::rgbStatic), "RGB常亮");
  EXPECT_EQ(effect(LightingEffectOption::singleKey), "单点亮");
  // Each option's effect text names an effect some catalog model offers.
  for (const auto option : optionTable<LightingEffectOption>().allCases()) {
    EXPECT_TRUE(
        std::any_of(LightingEffect::allKnown().begin(), LightingEffect::allKnown().end(),
                    [&](const LightingEffect& known) { return known.name == effect(option); }))
        << rawValue(option);
  }
}

// For a fixed colour, value gives six hex digits without '#', and the subtitle is '#' plus those
// digits. Random and custom have no value.
TEST(ShortcutOptions, FixedColoursCarryTheirDigitsAsValueAndSubtitle) {
  struct Case {
    LightingColorOption option;
    std::optional<std::string> value;
    std::optional<LEDColor> color;
  };
  const std::vector<Case> cases = {
      {LightingColorOption::random, std::nullopt, std::nullopt},
      {LightingColorOption::red, "FF0000", LEDColor{255, 0, 0}},
      {LightingColorOption::orange, "FF7200", LEDColor{255, 114, 0}},
      {LightingColorOption::yellow, "FFF005", LEDColor{255, 240, 5}},
      {LightingColorOption::green, "00D70F", LEDColor{0, 215, 15}},
      {LightingColorOption::skyBlue, "0099FF", LEDColor{0, 153, 255}},
      {LightingColorOption::blue, "3153FF", LEDColor{49, 83, 255}},
      {LightingColorOption::purple, "5E01D2", LEDColor{94, 1, 210}},
      {LightingColorOption::magenta, "EE00F1", LEDColor{238, 0, 241}},
      {LightingColorOption::pink, "FF008A", LEDColor{255, 0, 138}},
      {LightingColorOption::white, "FFFFFF", LEDColor{255, 255, 255}},
      {LightingColorOption::custom, std::nullopt, std::nullopt},
  };
  // The cases must cover the table exactly, so adding a colour to the table fails here until a
  // case is added for it.
  ASSERT_EQ(cases.size(), optionTable<LightingColorOption>().cases().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.option));
    EXPECT_EQ(value(c.option), c.value);
    if (c.value) {
      // The digits must parse to the listed components. For example, "FF7200" gives 255, 114 and 0
      // (0xFF, 0x72, 0x00).
      EXPECT_EQ(LEDColor::fromHex(*c.value), c.color);
      EXPECT_EQ(optionTable<LightingColorOption>().display(c.option).subtitle, "#" + *c.value);
    }
  }
  EXPECT_EQ(optionTable<LightingColorOption>().display(LightingColorOption::random).subtitle,
            std::nullopt);
  // Custom has a prompt as its subtitle instead of digits, and random has no subtitle at all.
  EXPECT_EQ(optionTable<LightingColorOption>().display(LightingColorOption::custom).subtitle,
            "填写十六进制颜色");
  EXPECT_EQ(optionTable<LightingColorOption>().display(LightingColorOption::skyBlue).synonyms,
            (std::vector<std::string>{"天蓝色", "浅蓝"}));
}

// Synonyms are extra spoken or typed forms, such as "0" for off and "2" for slow. They are kept in
// display data and are not accepted by optionFromRawValue.
TEST(ShortcutOptions, Synonyms) {
  EXPECT_EQ(optionTable<ProfileSlot>().display(ProfileSlot::second).synonyms,
            (std::vector<std::string>{"配置档 2", "配置二", "配置档二", "第二个配置档"}));
  EXPECT_EQ(optionTable<BrightnessLevel>().display(BrightnessLevel::off).synonyms,
            (std::vector<std::string>{"关闭", "关灯", "0"}));
  EXPECT_EQ(optionTable<SpeedLevel>().display(SpeedLevel::slow).synonyms,
            (std::vector<std::string>{"较慢", "慢", "2"}));
  EXPECT_EQ(optionTable<LightingEffectOption>().display(LightingEffectOption::spectrum).synonyms,
            (std::vector<std::string>{"Spectrum", "彩虹"}));
}

}  // namespace
}  // namespace orvane
