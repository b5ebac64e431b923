/*
 * Checks that the CJK font and the bundled symbol drawings render as the screens need them.
 * drawText paints text black on a white 64×64 image, and inkedPixels counts its dark opaque
 * pixels, so together they tell a real glyph from an empty one. usedSymbols is the list the symbol
 * tests hold the bundle to: every name in it must be bundled and draw only in its tint, and the
 * bundle may have no more names than the list. Unknown names all draw one shared fallback image.
 */
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"
#include "OrvaneFeatures/DesignSystem/NoteTone.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

// A fixed 64×64 canvas with the text centred, so two images drawn with the same font can be
// compared pixel for pixel.
QImage drawText(const QString& text, const QFont& font) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  // The QImage constructor leaves pixel data uninitialised, so the fill is needed for comparisons
  // and ink counts to mean anything.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

// Counts pixels that are not fully transparent and darker than mid-grey (qGray below 128). The
// white background (grey 255) never counts, and faint antialiased edges mostly don't either.
int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 128) ++count;
    }
  }
  return count;
}

TEST(ApplicationFont, ChineseRendersWithRealGlyphs) {
  const QFont font = orvane::font(TextStyle::title, QFont::Bold);
  // The title font must resolve to the CJK family. The failure message names the setup step that
  // installs it.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK SC"))
      << "scripts/setup installs fonts-noto-cjk";
  const QFontMetrics metrics(font);
  // Latin 'A' is included, so the same font must cover both scripts.
  for (const char32_t character : {U'中', U'灯', U'键', U'亮', U'A'}) {
    EXPECT_TRUE(metrics.inFontUcs4(character)) << static_cast<std::uint32_t>(character);
  }
  // Missing glyphs all draw the same box: different characters must differ.
  const QImage first = drawText(QStringLiteral("中"), font);
  const QImage second = drawText(QStringLiteral("灯"), font);
  EXPECT_NE(first, second);
  // More than 20 dark pixels in a 64×64 image rules out a blank or nearly empty drawing.
  EXPECT_GT(inkedPixels(first), 20);
}

TEST(ApplicationFont, TextStylesGrowFromCaptionToTitle) {
  // Pixel sizes must rise strictly from caption2 to title. Body is fixed at 13 px and headline is
  // demi-bold.
  EXPECT_LT(pixelSize(TextStyle::caption2), pixelSize(TextStyle::body));
  EXPECT_LT(pixelSize(TextStyle::body), pixelSize(TextStyle::title2));
  EXPECT_LT(pixelSize(TextStyle::title2), pixelSize(TextStyle::title));
  EXPECT_EQ(orvane::font(TextStyle::headline).weight(), QFont::DemiBold);
  EXPECT_EQ(orvane::font(TextStyle::body).pixelSize(), 13);
}

// Every symbol name that the screens and presentations use.
const QStringList& usedSymbols() {
  // Built once on first use. The bundle's name count must equal this list's length, so adding a
  // drawing means adding its name here.
  static const QStringList names{"antenna.radiowaves.left.and.right",
                                 "arrow.clockwise",
                                 "arrow.counterclockwise",
                                 "arrow.down.circle",
                                 "arrow.down.circle.fill",
                                 "arrow.left.and.right",
                                 "arrow.right",
                                 "arrow.triangle.2.circlepath",
                                 "arrow.trianglehead.2.clockwise",
                                 "arrow.up.circle",
                                 "arrow.uturn.backward",
                                 "battery.100percent.bolt",
                                 "battery.75percent",
                                 "bolt.fill",
                                 "cable.connector",
                                 "cable.connector.slash",
                                 "checkmark",
                                 "checkmark.circle",
                                 "checkmark.circle.fill",
                                 "checkmark.seal",
                                 "checkmark.seal.fill",
                                 "chevron.down",
                                 "chevron.right",
                                 "chevron.up.chevron.down",
                                 "circle.dotted.circle",
                                 "circle.fill",
                                 "clock.arrow.circlepath",
                                 "command",
                                 "cpu",
                                 "dot.radiowaves.left.and.right",
                                 "ellipsis.circle",
                                 "exclamationmark.shield",
                                 "exclamationmark.triangle",
                                 "exclamationmark.triangle.fill",
                                 "flask",
                                 "folder",
                                 "gauge.with.dots.needle.50percent",
                                 "gauge.with.dots.needle.67percent",
                                 "gearshape",
                                 "hand.raised.fill",
                                 "hand.tap",
                                 "hare",
                                 "hourglass",
                                 "icloud.and.arrow.down",
                                 "info.circle",
                                 "keyboard",
                                 "keyboard.badge.ellipsis",
                                 "light.max",
                                 "lightbulb",
                                 "lightbulb.led",
                                 "lightbulb.slash",
                                 "lock.shield",
                                 "macwindow",
                                 "moon.zzz",
                                 "paintpalette",
                                 "pause.circle",
                                 "pencil.circle.fill",
                                 "plus",
                                 "plus.square.on.square",
                                 "point.topleft.down.to.point.bottomright.curvepath",
                                 "power",
                                 "questionmark",
                                 "questionmark.circle",
                                 "questionmark.diamond",
                                 "rainbow",
                                 "sparkles",
                                 "square.and.arrow.down",
                                 "square.and.arrow.up",
                                 "square.stack.3d.down.right",
                                 "square.stack.3d.up",
                                 "stethoscope",
                                 "sun.max",
                                 "terminal",
                                 "tortoise",
                                 "trash",
                                 "tray.and.arrow.down",
                                 "wand.and.stars",
                                 "water.waves",
                                 "wind",
                                 "xmark",
                                 "xmark.octagon",
                                 "xmark.octagon.fill"};
  return names;
}

TEST(SymbolIcon, EverySymbolTheScreensNameIsBundled) {
  for (const auto& name : usedSymbols()) {
    EXPECT_TRUE(SymbolIcon::has(name.toStdString())) << name.toStdString();
  }
  // Effect and note symbols must be bundled too. Since the count check compares against this list
  // alone, they must also appear in it.
  for (const auto& effect : LightingEffect::allKnown()) {
    EXPECT_TRUE(SymbolIcon::has(EffectOption::symbolFor(effect.englishName))) << effect.englishName;
  }
  for (const auto tone : {NoteTone::warning, NoteTone::info, NoteTone::accent}) {
    EXPECT_TRUE(SymbolIcon::has(noteStyle(tone).defaultSymbol));
  }
  // The list's names are all bundled, so equal sizes leave no bundled name outside the list.
  EXPECT_EQ(SymbolIcon::names().size(), usedSymbols().size()) << "a bundled drawing nobody names";
}

TEST(SymbolIcon, DrawingsTakeTheTintAndAnUnknownNameTheFallback) {
  // Tint every drawing must be painted in.
  const QColor tint(0x16, 0xA3, 0x4A);
  for (const auto& name : usedSymbols()) {
    const QImage image = SymbolIcon::pixmap(name.toStdString(), 24, tint).toImage();
    int inked = 0;
    bool otherColour = false;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        QColor colour = image.pixelColor(x, y);
        // Pixels with alpha below 200 are skipped, so faint antialiased edges are neither counted
        // nor colour-checked.
        if (colour.alpha() < 200) continue;
        ++inked;
        // With alpha reset to 255, a partly covered pixel compares like a full one against the
        // tint, within 8.
        colour.setAlpha(255);  // edges are fainter, never another colour
        if (!near(colour, tint, 8)) otherColour = true;
      }
    }
    // At 24 px, more than 12 opaque pixels shows the drawing has real content.
    EXPECT_GT(inked, 12) << name.toStdString() << " draws (almost) nothing";
    EXPECT_FALSE(otherColour) << name.toStdString() << " has ink of another colour";
  }
  // Two different unknown names must give identical images, and those must differ from a real
  // symbol.
  const QImage unknown = SymbolIcon::pixmap("no.such.symbol", 24, tint).toImage();
  const QImage fallback = SymbolIcon::pixmap("another.unknown", 24, tint).toImage();
  EXPECT_EQ(unknown, fallback);
  EXPECT_NE(unknown, SymbolIcon::pixmap("keyboard", 24, tint).toImage());
  EXPECT_FALSE(SymbolIcon::has("no.such.symbol"));
}

TEST(SymbolIcon, KnockoutsAreTransparent) {
  // The check of checkmark.circle.fill is cut out of the disc.
  const QImage image = SymbolIcon::pixmap("checkmark.circle.fill", 48, Qt::red).toImage();
  // Positions are written as a point times two for the 48 px image. Here (8, 24) must be opaque.
  EXPECT_GT(image.pixelColor(4 * 2, 12 * 2).alpha(), 200);      // the disc's left side
  // The double arguments convert to int by truncation: 21.6 becomes 21 and 30.4 becomes 30. That
  // pixel on the check must be nearly transparent.
  EXPECT_LT(image.pixelColor(10.8 * 2, 15.2 * 2).alpha(), 60);  // on the check
}

}  // namespace
}  // namespace orvane
