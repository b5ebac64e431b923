/*
 * Checks the lit keyboard preview by rendering it into images through the shared stage and render
 * helpers, then sampling single pixels or small boxes against the page, plate, keycap and glow
 * colours. Every layout here is drawn with a 12-point plate margin around its keys, so a key
 * coordinate x lands at pixel 12 + x, times the scale when the canvas is larger than the plate.
 * The tests cover accessibility, centring, how the glow depends on colour and brightness, legend
 * tint, knob keys, an empty layout and redrawing after setLighting.
 */
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LitKeyboard.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

// Two 40-point keys side by side, a gap of 20 between them: the gap shows
// the plate, or the glow that spreads into it.
KeyboardLayout twoKeys() {
  return KeyboardLayout("two", {KeyCap{1, "A", std::nullopt, 0, 0, 40, 40},
                                KeyCap{2, "B", std::nullopt, 60, 0, 40, 40}});
}

// Plate colour between and around the keys; checks compare against it with near's default
// tolerance unless they pass their own.
const QColor kPlate(0x12, 0x11, 0x10);

// Renders one preview at a fixed size, on a stage as wide as that size, in the light appearance;
// lighting is an optional colour plus a brightness.
QImage draw(const KeyboardLayout& layout, LitKeyboard::Lighting lighting, QSize size) {
  Stage stage(size.width(), 0);
  auto* preview = stage.add(new LitKeyboard(layout, lighting));
  preview->setFixedSize(size);
  return render(&stage, Appearance::light);
}

TEST(LitKeyboard, OneAccessibleElementWithoutChildren) {
  // No colour and brightness 4; only structure is checked: one accessible widget with no child
  // widgets, and an effect list that is the model's own object, compared by address.
  LitKeyboard preview(twoKeys(), {std::nullopt, 4});
  EXPECT_EQ(preview.accessibleName(), QStringLiteral("键盘灯光预览"));
  EXPECT_TRUE(preview.findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(&LitKeyboard::multicolorEffects(), &LitKeyboardModel::multicolorEffects());
}

TEST(LitKeyboard, PlateIsCentredInAWideCanvas) {
  // Plate 124 × 64; a 400 × 64 canvas leaves (400 − 124) / 2 = 138 on each side.
  const QImage image = draw(twoKeys(), {std::nullopt, 0}, QSize(400, 64));
  // The plate spans pixels 138 to 262, so 130 and 270 fall on the page and 141 and 258 just inside
  // the plate.
  const QColor page = qColor(Theme::background, Appearance::light);
  EXPECT_TRUE(near(pixel(image, 130, 32), page));
  EXPECT_TRUE(near(pixel(image, 141, 32), kPlate));
  EXPECT_TRUE(near(pixel(image, 258, 32), kPlate));
  EXPECT_TRUE(near(pixel(image, 270, 32), page));
}

TEST(LitKeyboard, GlowLightsTheGapsOnlyWhenTheLightIsOn) {
  const QSize size(124, 64);
  // Just outside the first keycap's body (37 wide), where the glow spreads.
  const QPointF gap(12 + 39, 12 + 18);
  // With a red light but brightness 0 the gap stays plate-coloured; the point is 39 points into
  // the first key, still inside its 40-point square.
  const QImage off = draw(twoKeys(), {LEDColor{255, 0, 0}, 0}, size);
  EXPECT_TRUE(near(pixel(off, gap.x(), gap.y()), kPlate)) << "no glow at brightness 0";

  const QImage dim = draw(twoKeys(), {LEDColor{255, 0, 0}, 1}, size);
  const QImage full = draw(twoKeys(), {LEDColor{255, 0, 0}, 4}, size);
  // Brightness 9 must give an image equal, pixel for pixel, to brightness 4.
  const QImage beyond = draw(twoKeys(), {LEDColor{255, 0, 0}, 9}, size);
  const QColor dimGap = pixel(dim, gap.x(), gap.y());
  const QColor fullGap = pixel(full, gap.x(), gap.y());
  // At brightness 1 the gap's red must exceed the plate's by more than 4, it must grow further at
  // 4, and green must stay below 40.
  EXPECT_GT(dimGap.red(), kPlate.red() + 4) << "a red glow";
  EXPECT_GT(fullGap.red(), dimGap.red()) << "stronger at full brightness";
  EXPECT_LT(fullGap.green(), 40);
  EXPECT_EQ(full, beyond) << "above 4 draws like 4";
}

TEST(LitKeyboard, LegendsAreLitOrGrey) {
  // A large canvas so that the legend has whole pixels: scale 4.
  const KeyboardLayout layout("one", {KeyCap{1, "W", std::nullopt, 0, 0, 40, 40}});
  const auto legendColours = [&](LitKeyboard::Lighting lighting) {
    // The plate for one 40-point key is 64 across, so a 256 canvas draws it at 4 pixels per point.
    const QImage image = draw(layout, lighting, QSize(64 * 4, 64 * 4));
    // The legend's box around the key's centre, above the keycap's face.
    std::vector<QColor> found;
    // The box runs 14 to 24 across and 14 to 22 down in key coordinates, giving pixels 104 to 143
    // and 104 to 135; each pixel not within 12 of the face colour counts as legend.
    for (int y = (12 + 14) * 4; y < (12 + 22) * 4; ++y) {
      for (int x = (12 + 14) * 4; x < (12 + 24) * 4; ++x) {
        const QColor colour = image.pixelColor(x, y);
        if (!near(colour, QColor(0x3A, 0x36, 0x34), 12)) found.push_back(colour);
      }
    }
    return found;
  };
  const auto unlit = legendColours({LEDColor{0, 255, 0}, 0});
  ASSERT_FALSE(unlit.empty());
  for (const auto& colour : unlit) {
    // At brightness 0, even under a green light, every legend pixel has red and green within 12 of
    // each other.
    EXPECT_LE(std::abs(colour.red() - colour.green()), 12) << "grey, whatever the colour";
  }
  const auto lit = legendColours({LEDColor{0, 255, 0}, 3});
  ASSERT_FALSE(lit.empty());
  int green = 0;
  for (const auto& colour : lit) {
    // At brightness 3 a pixel counts as green when its green exceeds its red by over 60; more than
    // four such pixels are required.
    if (colour.green() > colour.red() + 60) ++green;
  }
  EXPECT_GT(green, 4) << "in the light's colour";
}

TEST(LitKeyboard, KnobKeysDrawOneKnobAndNoKeycaps) {
  // Three 27-wide keys at 0, 29 and 58 make an 85-wide row, so the 109 by 54 canvas is exactly the
  // plate with its margins.
  const KeyboardLayout layout("knob", {KeyCap{122, "-", std::nullopt, 0, 0, 27, 30},
                                       KeyCap{124, "M", std::nullopt, 29, 0, 27, 30},
                                       KeyCap{123, "+", std::nullopt, 58, 0, 27, 30}});
  const QImage image = draw(layout, {LEDColor{255, 255, 255}, 4}, QSize(109, 54));
  // Centre (42.5, 15) in key coordinates, the outer circle 30 across.
  const QPointF centre(12 + 42.5, 12 + 15);
  // At the row's centre, 42.5 across, the face colour shows; 13.8 below it, just inside the
  // 15-point radius, the darker ring colour.
  EXPECT_TRUE(near(pixel(image, centre.x(), centre.y()), QColor(0x3A, 0x36, 0x34), 6));
  EXPECT_TRUE(near(pixel(image, centre.x(), centre.y() + 13.8), QColor(0x1E, 0x1C, 0x1B), 6));
  // Where a keycap of key 122 would be, outside the knob: only the plate.
  EXPECT_TRUE(near(pixel(image, 12 + 3, 12 + 26), kPlate, 4));
}

TEST(LitKeyboard, AnEmptyLayoutDrawsOnlyThePlate) {
  const QImage image =
      draw(KeyboardLayout("empty", std::vector<KeyCap>{}), {std::nullopt, 4}, QSize(48, 48));
  // With no keys, both the centre and a pixel 2 from the top edge are expected to be plate.
  EXPECT_TRUE(near(pixel(image, 24, 24), kPlate));
  EXPECT_TRUE(near(pixel(image, 24, 2), kPlate));
}

TEST(LitKeyboard, RedrawsWhenLightingChanges) {
  Stage stage(124, 0);
  // The same preview is rendered twice, so the second image differs only by what setLighting
  // changed: red leads in the gap first, blue after.
  auto* preview = stage.add(new LitKeyboard(twoKeys(), {LEDColor{255, 0, 0}, 4}));
  preview->setFixedSize(124, 64);
  const QImage red = render(&stage, Appearance::light);
  preview->setLighting({LEDColor{0, 0, 255}, 4});
  const QImage blue = render(&stage, Appearance::light);
  const QPointF gap(12 + 39, 12 + 18);
  EXPECT_GT(pixel(red, gap.x(), gap.y()).red(), pixel(red, gap.x(), gap.y()).blue());
  EXPECT_GT(pixel(blue, gap.x(), gap.y()).blue(), pixel(blue, gap.x(), gap.y()).red());
}

}  // namespace
}  // namespace orvane
