/*
 * Tests fix the geometry and colour rules of LitKeyboardModel, which draws a keyboard plate with
 * lit keys. They cover fitting the plate into a canvas, turning brightness into a glow opacity,
 * colouring keys by position or by a fixed LED colour, sizing legends by character count, and
 * placing the knob. Every function is pure, so each test feeds caps built by key() and compares
 * the results, mostly from tables of cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneFeatures/DesignSystem/LitKeyboardModel.hpp"

namespace orvane::testing::litkeyboard {
namespace {

using namespace LitKeyboardModel;

// Builds a cap with only its id, label and frame set; the default 18 × 18 size puts its centre 9
// units right of and below (x, y).
KeyCap key(std::int64_t id, double x, double y, double width = 18, double height = 18,
           std::string label = "") {
  KeyCap cap;
  cap.id = id;
  cap.label = std::move(label);
  cap.x = x;
  cap.y = y;
  cap.width = width;
  cap.height = height;
  return cap;
}

// Hue differences on the colour circle, in degrees.
double degrees(double hueFraction) { return hueFraction * 360; }

TEST(LitKeyboardModel, FitCentresThePlateKeepingItsProportions) {
  struct Case {
    double layoutWidth, layoutHeight, canvasWidth, canvasHeight;
    Fit expected;
  };
  for (const auto& [layoutWidth, layoutHeight, canvasWidth, canvasHeight, expected] :
       std::vector<Case>{
           // Plate 124 × 74 in a wide canvas: height decides, centred horizontally.
           {100, 50, 248, 74, {124, 74, 1, 62, 0}},
           // In a tall canvas: width decides, centred vertically.
           {100, 50, 124, 200, {124, 74, 1, 0, 63}},
           // Exactly twice the plate.
           {100, 50, 248, 148, {124, 74, 2, 0, 0}},
           // No keys: only the 24 × 24 plate.
           {0, 0, 48, 48, {24, 24, 2, 0, 0}},
           // Nothing to draw into.
           {100, 50, 0, 0, {124, 74, 0, 0, 0}},
       }) {
    // Fit lists plate width, plate height, scale, x and y. The plate is the layout plus 24 on each
    // axis, so 100 × 50 becomes 124 × 74 and 0 × 0 becomes 24 × 24. The scale is the smaller
    // canvas-to-plate ratio, and the leftover space is split evenly: 248 × 74 gives min(2, 1) = 1
    // and x = (248 − 124) / 2 = 62, while 124 × 200 gives y = (200 − 74) / 2 = 63. A zero canvas
    // gives scale 0 and no offset.
    EXPECT_EQ(fit(layoutWidth, layoutHeight, canvasWidth, canvasHeight), expected)
        << layoutWidth << "x" << layoutHeight << " in " << canvasWidth << "x" << canvasHeight;
  }
}

TEST(LitKeyboardModel, GlowOpacityFollowsTheClampedBrightness) {
  struct Case {
    std::int64_t brightness;
    std::optional<double> opacity;
  };
  // Brightness 0 or below has no glow. Above that, the level is clamped to 4 and the cases fit
  // 0.35 + 0.1125 × level, so 1 gives 0.4625, and 5 or 1000 give 0.8.
  for (const auto& [brightness, opacity] : std::vector<Case>{
           {-3, std::nullopt},
           {0, std::nullopt},
           {1, 0.4625},
           {2, 0.575},
           {3, 0.6875},
           {4, 0.8},
           {5, 0.8},
           {1000, 0.8},
       }) {
    const auto glow = glowOpacity(brightness);
    ASSERT_EQ(glow.has_value(), opacity.has_value()) << brightness;
    if (glow) {
      EXPECT_DOUBLE_EQ(*glow, *opacity) << brightness;
    }
  }
  // level clamps out-of-range brightness into 0 to 4.
  EXPECT_EQ(level(-1), 0);
  EXPECT_EQ(level(7), 4);
}

TEST(LitKeyboardModel, HueRunsThreeHundredDegreesAcrossAndFortyDown) {
  const double width = 300;
  const double height = 100;
  // A key centred at the top-left corner is red; one at the bottom-right is 340°.
  EXPECT_DOUBLE_EQ(degrees(hue(key(1, -9, -9), width, height)), 0);
  // Hue follows the key's centre. (-9, -9) plus half of 18 is the corner (0, 0), so the hue is 0.
  // (291, 91) centres on (300, 100), and 300° across plus 40° down gives 340°.
  EXPECT_NEAR(degrees(hue(key(2, width - 9, height - 9), width, height)), 340, 1e-9);

  // On one vertical line: 40° × distance / height.
  const double upper = degrees(hue(key(3, 100, 10), width, height));
  const double lower = degrees(hue(key(4, 100, 60), width, height));
  // Centres at y 19 and 69 are 50 apart on a layout 100 high: 40 × 50 / 100 = 20°.
  EXPECT_NEAR(lower - upper, 40.0 * 50 / height, 1e-9);
  // On one horizontal line: 300° × distance / width.
  const double left = degrees(hue(key(5, 30, 40), width, height));
  const double right = degrees(hue(key(6, 90, 40), width, height));
  // Centres at x 39 and 99 are 60 apart on a layout 300 wide: 300 × 60 / 300 = 60°.
  EXPECT_NEAR(right - left, 300.0 * 60 / width, 1e-9);
}

TEST(LitKeyboardModel, HueOfADegenerateLayoutStaysOnTheCircle) {
  // A zero-sized layout must still give a finite hue in [0, 1).
  const double flat = hue(key(1, 0, 0, 0, 0), 0, 0);
  EXPECT_TRUE(std::isfinite(flat));
  EXPECT_GE(flat, 0);
  EXPECT_LT(flat, 1);
  // The centre (509, 509) is 5.09 widths and heights in, so 300 × 5.09 + 40 × 5.09 = 1730.6°,
  // which must wrap back into [0, 1).
  const double beyond = hue(key(2, 500, 500), 100, 100);  // wraps past 360°
  EXPECT_GE(beyond, 0);
  EXPECT_LT(beyond, 1);
}

TEST(LitKeyboardModel, FixedColourIsTheLedColourAtEveryLevel) {
  const auto cap = key(1, 40, 20);
  for (std::int64_t brightness = 0; brightness <= 5; ++brightness) {
    // Each LED byte divided by 255 gives a channel (51 / 255 = 0.2), and brightness does not dim
    // it, not even at 0.
    const Rgb colour = litColor({LEDColor{255, 51, 0}, brightness}, cap, 200, 100);
    EXPECT_EQ(colour, (Rgb{1.0, 0.2, 0.0})) << brightness;
  }
}

TEST(LitKeyboardModel, RandomColoursAreSaturatedHues) {
  const auto topLeft = key(1, -9, -9);
  // Without an LED colour, the hue comes from the position: the top-left key is hue 0, and
  // saturation 0.85 at full brightness leaves 1 − 0.85 = 0.15 in the other two channels.
  const Rgb red = litColor({std::nullopt, 4}, topLeft, 200, 100);
  EXPECT_NEAR(red.red, 1, 1e-9);
  EXPECT_NEAR(red.green, 0.15, 1e-9);
  EXPECT_NEAR(red.blue, 0.15, 1e-9);
  const Rgb green = fromHsb(1.0 / 3.0, 0.85, 1);
  EXPECT_NEAR(green.red, 0.15, 1e-9);
  EXPECT_NEAR(green.green, 1, 1e-9);
  EXPECT_NEAR(green.blue, 0.15, 1e-9);
}

TEST(LitKeyboardModel, LegendsCountUserPerceivedCharacters) {
  struct Case {
    std::string label;
    std::optional<Legend> legend;
  };
  for (const auto& [label, legend] : std::vector<Case>{
           {"", std::nullopt},
           {"   ", std::nullopt},
           {" \t ", std::nullopt},
           {"Esc", Legend{"Esc", 7}},
           {"Home", Legend{"Home", 6}},
           {"  Tab\t", Legend{"Tab", 7}},
           {"Caps Lock", Legend{"Caps Lock", 6}},
           {"中文键", Legend{"中文键", 7}},
           {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",  // one
                                                                                         // family
                                                                                         // emoji
            Legend{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 7}},
           {"e\xCC\x81"
            "abc",
            Legend{"e\xCC\x81"
                   "abc",
                   6}},  // é as two scalars is one character
           {"e\xCC\x81"
            "ab",
            Legend{"e\xCC\x81"
                   "ab",
                   7}},
       }) {
    // Blank labels have no legend, and surrounding spaces and tabs are trimmed. The size counts
    // user-perceived characters: the cases fit 7 for up to three characters (Esc, three CJK
    // characters, one emoji sequence, é + ab) and 6 for four or more (Home, Caps Lock, é + abc).
    EXPECT_EQ(LitKeyboardModel::legend(key(1, 0, 0, 18, 18, label)), legend) << '"' << label << '"';
  }
}

TEST(LitKeyboardModel, KnobSitsMidwayOverTheKnobKeys) {
  const std::vector<KeyCap> keys{key(1, 0, 0), key(122, 300, 4, 20, 20), key(123, 320, 4, 20, 20),
                                 key(124, 310, 0, 20, 20)};
  // Keys 122 to 124 are the knob keys; a list with none of them, such as key 121 alone or no keys
  // at all, has no knob.
  EXPECT_EQ(knobCenter(keys), (Point{320, 15}));
  EXPECT_EQ(knobCenter({key(1, 0, 0), key(121, 300, 0)}), std::nullopt);
  EXPECT_EQ(knobCenter({}), std::nullopt);
}

TEST(LitKeyboardModel, SetsAndLightingEquality) {
  // Pins the effect IDs treated as multicolour and the knob key IDs that isKnobKey checks.
  EXPECT_EQ(multicolorEffects(), (std::set<std::uint8_t>{1, 8, 10}));
  EXPECT_EQ(knobKeyIDs(), (std::set<std::int64_t>{122, 123, 124}));
  EXPECT_TRUE(isKnobKey(key(123, 0, 0)));
  EXPECT_FALSE(isKnobKey(key(125, 0, 0)));

  // Lighting compares both the optional LED colour and the brightness; a difference in either
  // makes two values unequal.
  EXPECT_EQ((Lighting{std::nullopt, 2}), (Lighting{std::nullopt, 2}));
  EXPECT_NE((Lighting{LEDColor{1, 2, 3}, 2}), (Lighting{std::nullopt, 2}));
  EXPECT_NE((Lighting{LEDColor{1, 2, 3}, 2}), (Lighting{LEDColor{1, 2, 4}, 2}));
  EXPECT_NE((Lighting{std::nullopt, 2}), (Lighting{std::nullopt, 3}));
}

}  // namespace
}  // namespace orvane::testing::litkeyboard
