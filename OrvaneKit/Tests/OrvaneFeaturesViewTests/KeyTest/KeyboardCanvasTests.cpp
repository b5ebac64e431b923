#include "OrvaneFeatures/KeyTest/Views/KeyboardCanvas.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyCapView.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;
using KeyState = KeyCapView::KeyState;

constexpr HIDUsage kA = HIDUsage::keyboard(0x04);
constexpr HIDUsage kB = HIDUsage::keyboard(0x05);
constexpr HIDUsage kSpace = HIDUsage::keyboard(0x2C);

// 135 × 72 layout points: A, a second A, Fn on the top row; the space bar below.
KeyboardLayout sample() {
  return KeyboardLayout(
      "sample",
      {KeyCap{64, "A", kA, 0, 0, 45, 36}, KeyCap{65, "A", kA, 45, 0, 45, 36},
       KeyCap{110, "Fn", std::nullopt, 90, 0, 45, 36}, KeyCap{108, "", kSpace, 0, 36, 135, 36}});
}

KeyCapView* cap(QWidget* canvas, int id) {
  return find<KeyCapView>(canvas, QStringLiteral("key.%1").arg(id));
}

QImage draw(QWidget& canvas) {
  QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The keys alone: what the canvas itself draws is nothing.
  canvas.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(KeyboardCanvas, ScalesTheWholeLayoutAndKeepsItAtTheTopLeft) {
  KeyboardCanvas canvas(sample(), {}, {});
  canvas.show();
  canvas.resize(270, 144);
  EXPECT_DOUBLE_EQ(canvas.scale(), 2.0);
  EXPECT_EQ(cap(&canvas, 64)->frame(), QRectF(0, 0, 84, 66));
  EXPECT_EQ(cap(&canvas, 65)->frame(), QRectF(90, 0, 84, 66));
  EXPECT_EQ(cap(&canvas, 108)->frame(), QRectF(0, 72, 264, 66));
  EXPECT_EQ(cap(&canvas, 64)->geometry(), QRect(0, 0, 84, 66));

  // Twice as wide as the layout's proportions: drawn at the height's scale,
  // in the left half; the right half stays empty.
  canvas.resize(540, 144);
  EXPECT_DOUBLE_EQ(canvas.scale(), 2.0);
  for (const int id : {64, 65, 110, 108}) EXPECT_LE(cap(&canvas, id)->geometry().right(), 270);
  const QImage image = draw(canvas);
  EXPECT_EQ(image.pixelColor(10, 10).alpha(), 255);
  EXPECT_EQ(image.pixelColor(400, 10).alpha(), 0);
  EXPECT_EQ(image.pixelColor(400, 100).alpha(), 0);

  // Taller: the room is left at the bottom.
  canvas.resize(270, 400);
  EXPECT_DOUBLE_EQ(canvas.scale(), 2.0);
  EXPECT_EQ(cap(&canvas, 108)->frame().bottom(), 138);

  // A fractional scale keeps the exact rectangle; the widget covers its pixels.
  canvas.resize(100, 100);
  const double s = 100.0 / 135.0;
  EXPECT_DOUBLE_EQ(canvas.scale(), s);
  EXPECT_DOUBLE_EQ(cap(&canvas, 65)->frame().x(), 45 * s);
  EXPECT_EQ(cap(&canvas, 65)->geometry(), cap(&canvas, 65)->frame().toAlignedRect());
  EXPECT_EQ(canvas.heightForWidth(270), 144);
}

TEST(KeyboardCanvas, LabelsShrinkToNoLessThanHalfOfSevenPointsAtHalfScale) {
  KeyboardCanvas canvas(KeyboardLayout("tiny", {KeyCap{1, "A", kA, 0, 0, 45, 36},
                                                KeyCap{2, "ScrLk Pause", kB, 45, 0, 45, 36}}),
                        {}, {});
  canvas.show();
  canvas.resize(45, 18);
  EXPECT_DOUBLE_EQ(canvas.scale(), 0.5);
  EXPECT_EQ(cap(&canvas, 1)->labelFont().pixelSize(), 7);
  EXPECT_DOUBLE_EQ(cap(&canvas, 1)->fittedLabelSize(), 7.0);
  // 21 × 16.5 points of cap: the long label shrinks, but never below 3.5.
  const double fitted = cap(&canvas, 2)->fittedLabelSize();
  EXPECT_LT(fitted, 7.0);
  EXPECT_GE(fitted, 3.5);

  canvas.resize(180, 72);
  EXPECT_EQ(cap(&canvas, 1)->labelFont().pixelSize(), 18);
}

TEST(KeyboardCanvas, KeysShowTheirUsagesStateAndAreNamedByIt) {
  KeyboardCanvas canvas(sample(), {}, {});
  auto* a = cap(&canvas, 64);
  auto* twin = cap(&canvas, 65);
  auto* fn = cap(&canvas, 110);
  auto* space = cap(&canvas, 108);
  EXPECT_EQ(a->keyState(), KeyState::untested);
  EXPECT_EQ(fn->keyState(), KeyState::undetectable);
  EXPECT_EQ(a->toolTip(), plainToolTip("A  0x0007/0x04"));
  EXPECT_EQ(space->toolTip(), plainToolTip("  0x0007/0x2C"));
  EXPECT_EQ(fn->toolTip(), plainToolTip("Fn 由键盘内部处理，不产生 HID 事件"));
  EXPECT_EQ(space->accessibleName(), QStringLiteral("Space 未测"));
  EXPECT_EQ(fn->accessibleName(), QStringLiteral("Fn 不可测"));

  // Held and seen: held wins; both keys of the usage follow; Fn never changes.
  canvas.setUsages({kA, kSpace}, {kA, kSpace});
  EXPECT_EQ(a->keyState(), KeyState::pressed);
  EXPECT_EQ(twin->keyState(), KeyState::pressed);
  EXPECT_EQ(a->accessibleName(), QStringLiteral("A 按下"));
  EXPECT_EQ(fn->keyState(), KeyState::undetectable);
  canvas.setUsages({}, {kA, kSpace, kB});  // B is no key of the layout
  EXPECT_EQ(a->keyState(), KeyState::tested);
  EXPECT_EQ(space->accessibleName(), QStringLiteral("Space 已测"));
  EXPECT_EQ(fn->accessibleName(), QStringLiteral("Fn 不可测"));
}

TEST(KeyboardCanvas, EachStateIsDrawnInItsColours) {
  QWidget window;
  window.setPalette(themePalette(Appearance::light));
  auto* canvas = new KeyboardCanvas(sample(), {kA}, {kA, kSpace}, &window);
  window.show();
  canvas->resize(270, 144);
  const QImage image = draw(*canvas);
  // The middle of a key is its fill.
  EXPECT_TRUE(near(image.pixelColor(20, 50), QColor(0xD3, 0x12, 0x3F)));   // A, held
  EXPECT_TRUE(near(image.pixelColor(20, 130), QColor(0xB9, 0xE7, 0xC8)));  // space, seen
  window.setPalette(themePalette(Appearance::dark));
  QApplication::processEvents();
  const QImage dark = draw(*canvas);
  EXPECT_TRUE(near(dark.pixelColor(20, 130), QColor(0x24, 0x5A, 0x37)));
  EXPECT_TRUE(near(dark.pixelColor(20, 50), QColor(0xD3, 0x12, 0x3F)));
}

}  // namespace
}  // namespace orvane
