/*
 * Tests the pure models behind the design system, each checked against a table of inputs and
 * expected results. They cover the theme's colour tokens and the light-or-dark choice from a
 * window colour, and the symbol shown for each lighting effect. They also cover the row layout of
 * the effect grid; the colour chooser's palette, identifiers and conversion of picked colours; the
 * ring gauge's clamping; and the step indicator's states and accessibility label. Every test calls
 * static functions or builds small value models directly, so none needs a window or a device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneFeatures/DesignSystem/ColorChooserModel.hpp"
#include "OrvaneFeatures/DesignSystem/EffectGridModel.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"
#include "OrvaneFeatures/DesignSystem/RingGaugeModel.hpp"
#include "OrvaneFeatures/DesignSystem/StepIndicatorModel.hpp"
#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {
namespace {

TEST(Theme, WindowColorsBelowHalfLightnessAreDark) {
  struct Case {
    std::uint32_t window;
    Appearance expected;
  };
  // The cases treat lightness as the integer mean of the largest and smallest channel, with 128
  // and above counting as light. For example, 0x808080 gives 128 and is light, 0x7F7F7F gives 127
  // and is dark, and 0xFFFF80 gives (255 + 128) / 2 = 191 and is light.
  for (const auto& [window, expected] : std::vector<Case>{
           {Theme::background.light, Appearance::light},
           {Theme::background.dark, Appearance::dark},
           {0x808080, Appearance::light},  // lightness exactly 128
           {0x7F7F7F, Appearance::dark},
           {0xFF0000, Appearance::dark},  // saturated red is half light: (255 + 0) / 2
           {0xFFFF80, Appearance::light},
           {0x000000, Appearance::dark},
       }) {
    // std::hex prints a failing case's colour in hexadecimal.
    EXPECT_EQ(appearanceForWindowColor(window), expected) << std::hex << window;
  }
}

TEST(Theme, BrandStaysWhileAccentLightensInTheDark) {
  EXPECT_EQ(Theme::brand.resolved(Appearance::light), Theme::brand.resolved(Appearance::dark));
  // The accent equals the brand colour in the light appearance and takes its own value in the
  // dark.
  EXPECT_EQ(Theme::accent.resolved(Appearance::light), Theme::brand.resolved(Appearance::light));
  EXPECT_EQ(Theme::accent.resolved(Appearance::dark), 0xFF5A76u);
  EXPECT_EQ(Theme::surface.resolved(Appearance::light), 0xFFFFFFu);
  EXPECT_EQ(Theme::surface.resolved(Appearance::dark), 0x262423u);
}

TEST(EffectOption, EachEffectOfTheFirstRangeHasASymbolOfItsOwn) {
  // So that the tiles of an effect grid tell apart at a glance.
  std::set<std::string> symbols;
  for (const auto& effect : LightingEffect::rgbEffects()) {
    const std::string symbol = EffectOption::symbolFor(effect.englishName);
    // No first-range effect may use the fallback symbol.
    EXPECT_NE(symbol, "sparkles") << effect.englishName;
    symbols.insert(symbol);
  }
  // The set's size equals the effect count only if no two effects share a symbol.
  EXPECT_EQ(symbols.size(), LightingEffect::rgbEffects().size());
  EXPECT_EQ(EffectOption::symbolFor("Wave"), "water.waves");
  EXPECT_EQ(EffectOption::symbolFor("Single Key"), "hand.tap");
}

TEST(EffectOption, LaterEffectsAndOtherNamesShareTheFallback) {
  // Every known effect outside the first range, found by comparing names, maps to the fallback.
  for (const auto& effect : LightingEffect::allKnown()) {
    const bool firstRange = std::any_of(
        LightingEffect::rgbEffects().begin(), LightingEffect::rgbEffects().end(),
        [&](const LightingEffect& first) { return first.englishName == effect.englishName; });
    if (!firstRange) {
      EXPECT_EQ(EffectOption::symbolFor(effect.englishName), "sparkles") << effect.englishName;
    }
  }
  // These four named effects map to the fallback as well, so they are not in the first range.
  for (const auto& effect : {LightingEffect::rgbStatic(), LightingEffect::lightning(),
                             LightingEffect::flame(), LightingEffect::battle()}) {
    EXPECT_EQ(EffectOption::symbolFor(effect.englishName), "sparkles") << effect.englishName;
  }
  EXPECT_EQ(EffectOption::symbolFor("Rainbow Rain"), "sparkles");
  // An empty name also gets the fallback.
  EXPECT_EQ(EffectOption::symbolFor(""), "sparkles");
}

TEST(EffectOption, NamesAreComparedAsExactText) {
  // Another letter case, a blank more or one less is another name.
  for (const auto& effect : LightingEffect::rgbEffects()) {
    const std::string& name = effect.englishName;
    std::string lower = name;
    // Lower-cases byte by byte through unsigned char, since std::tolower on a negative char is
    // undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string joined = name;
    // Removes every blank from the name.
    std::erase(joined, ' ');
    for (const std::string& other : {lower, " " + name, name + " ", joined}) {
      // A variant equal to the name itself (a name already lower-case, or one with no blank to
      // remove) maps to its own symbol, so it is skipped.
      if (other == name) continue;
      EXPECT_EQ(EffectOption::symbolFor(other), "sparkles") << '"' << other << '"';
    }
  }
}

TEST(EffectGridModel, TilesFillRowsOfTheColumnCount) {
  struct Case {
    std::size_t count;
    std::int64_t columns;
    std::vector<std::size_t> rows;
  };
  for (const auto& [count, columns, rows] : std::vector<Case>{
           {0, 6, {}},
           {11, 6, {6, 5}},
           {12, 6, {6, 6}},
           {4, 4, {4}},
           {3, 0, {1, 1, 1}},  // a column count below 1 counts as 1
           {2, -3, {1, 1}},
       }) {
    // Tiles fill each row before the next. For example, 11 tiles in 6 columns give a full row of 6
    // and a last row of 5, while 0 tiles give no rows.
    EXPECT_EQ(EffectGridModel::rowSizes(count, columns), rows) << count << " in " << columns;
  }
  // Tile identifiers join the prefix and the index with a dot.
  EXPECT_EQ(EffectGridModel::tileIdentifier("config.effect", 7), "config.effect.7");
  EXPECT_EQ(EffectGridModel::tileIdentifier("menubar.effect", 255), "menubar.effect.255");
}

TEST(ColorChooserModel, PaletteIsTheTenColoursInOrder) {
  const auto& swatches = ColorChooserModel::swatches();
  ASSERT_EQ(swatches.size(), 10u);
  EXPECT_EQ(swatches.front(), (LEDColor{0xFF, 0x00, 0x00}));
  EXPECT_EQ(swatches[5], (LEDColor{0x31, 0x53, 0xFF}));
  EXPECT_EQ(swatches.back(), LEDColor::white);
  // Comparing addresses checks that each call to swatches() returns a reference to the same
  // vector.
  EXPECT_EQ(&swatches, &ColorChooserModel::swatches()) << "built once";
}

TEST(ColorChooserModel, ASwatchIsSelectedOnlyWithoutRandomColour) {
  const LEDColor orange{0xFF, 0x72, 0x00};
  // A swatch shows as selected only when random colour is off and its colour equals the current
  // one exactly; one step in a single channel already fails.
  EXPECT_TRUE(ColorChooserModel::isSwatchSelected(orange, orange, false));
  EXPECT_FALSE(ColorChooserModel::isSwatchSelected(orange, orange, true));
  EXPECT_FALSE(ColorChooserModel::isSwatchSelected(orange, LEDColor{0xFF, 0x72, 0x01}, false));

  EXPECT_EQ(ColorChooserModel::summary(orange, true), "随机颜色");
  // The fixed-colour summary writes the colour as six upper-case hex digits after a '#'.
  EXPECT_EQ(ColorChooserModel::summary(LEDColor{0x12, 0xAB, 0x0F}, false), "固定颜色 #12AB0F");
}

TEST(ColorChooserModel, IdentifiersAddFixedSuffixesToThePrefix) {
  EXPECT_EQ(ColorChooserModel::randomIdentifier("config.color"), "config.color.random");
  // The swatch identifier ends with the colour in upper-case hex.
  EXPECT_EQ(ColorChooserModel::swatchIdentifier("menubar.color", LEDColor{0xEE, 0x00, 0xF1}),
            "menubar.color.swatch.EE00F1");
  EXPECT_EQ(ColorChooserModel::pickerIdentifier("config.color"), "config.color.picker");
  EXPECT_EQ(ColorChooserModel::summaryIdentifier("config.color"), "config.color.summary");
}

TEST(ColorChooserModel, PickedComponentsAreClampedAndRoundedHalfAwayFromZero) {
  struct Case {
    double red, green, blue;
    std::optional<LEDColor> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // Each channel is clamped to 0..1, scaled by 255 and rounded half away from zero. For example,
  // 0.25 gives 63.75 and so 64, 0.002 gives 0.51 and so 1, and 0.001 gives 0.255 and so 0.
  // Infinities clamp to the ends, and a NaN in any channel gives no colour.
  for (const auto& [red, green, blue, expected] : std::vector<Case>{
           {1, 0, 0, LEDColor{255, 0, 0}},
           {0.5, 0.5, 0.5, LEDColor{128, 128, 128}},  // 127.5 rounds up
           {-0.2, 1.3, 0, LEDColor{0, 255, 0}},       // a wide-gamut pick
           {0.002, 0.001, 1.0 / 255.0, LEDColor{1, 0, 1}},
           {-infinity, infinity, 0.25, LEDColor{0, 255, 64}},
           {nan, 0, 0, std::nullopt},
           {0, 0, nan, std::nullopt},
       }) {
    EXPECT_EQ(ColorChooserModel::ledColor(red, green, blue), expected)
        << red << ' ' << green << ' ' << blue;
  }
}

TEST(RingGaugeModel, FractionIsClampedWithNaNFillingTheRing) {
  struct Case {
    double fraction;
    double shown;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // Fractions clamp to 0..1, and NaN shows as a full ring rather than an empty one.
  for (const auto& [fraction, shown] : std::vector<Case>{
           {-0.5, 0},
           {1.7, 1},
           {std::numeric_limits<double>::quiet_NaN(), 1},
           {0.25, 0.25},
           {0, 0},
           {1, 1},
           {-infinity, 0},
           {infinity, 1},
       }) {
    EXPECT_EQ(RingGaugeModel::clampedFraction(fraction), shown) << fraction;
  }
}

TEST(StepIndicatorModel, StepsBeforeTheCurrentOneAreFinished) {
  using Step = StepIndicatorModel::Step;
  // With three steps and index 1 current, step 0 is finished and step 2 upcoming; connector 1
  // counts as reached and connector 2 does not.
  const StepIndicatorModel model{{"A", "B", "C"}, 1};
  EXPECT_EQ(model.step(0), Step::finished);
  EXPECT_EQ(model.step(1), Step::current);
  EXPECT_EQ(model.step(2), Step::upcoming);
  EXPECT_TRUE(model.isConnectorReached(1));
  EXPECT_FALSE(model.isConnectorReached(2));
  // The label numbers steps from 1, so index 1 of 3 reads as step 2 of 3, followed by its title.
  EXPECT_EQ(model.accessibilityLabel(), "第 2 步，共 3 步：B");
}

TEST(StepIndicatorModel, AccessibilityLabels) {
  struct Case {
    std::vector<std::string> titles;
    std::int64_t current;
    std::string label;
  };
  const std::vector<std::string> flash{"准备", "刷写", "重启", "校验"};
  // An index at or past the step count, or an empty title list, gives the all-done label. The
  // eleven-step case checks a two-digit step number.
  for (const auto& [titles, current, label] : std::vector<Case>{
           {flash, 0, "第 1 步，共 4 步：准备"},
           {flash, 3, "第 4 步，共 4 步：校验"},
           {flash, 4, "全部完成"},
           {flash, 9, "全部完成"},
           {{}, 0, "全部完成"},
           {flash, -1, "第 1 步，共 4 步：准备"},  // below the domain: counts as the first step
           {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}, 10, "第 11 步，共 11 步：K"},
       }) {
    EXPECT_EQ((StepIndicatorModel{titles, current}.accessibilityLabel()), label) << current;
  }
}

TEST(StepIndicatorModel, EverythingIsFinishedPastTheLastStep) {
  using Step = StepIndicatorModel::Step;
  // A current index of 3 with three steps is past the end, so every step reads as finished and
  // both connectors checked are reached.
  const StepIndicatorModel model{{"A", "B", "C"}, 3};
  for (std::size_t index = 0; index < 3; ++index) EXPECT_EQ(model.step(index), Step::finished);
  EXPECT_TRUE(model.isConnectorReached(1));
  EXPECT_TRUE(model.isConnectorReached(2));
}

}  // namespace
}  // namespace orvane
