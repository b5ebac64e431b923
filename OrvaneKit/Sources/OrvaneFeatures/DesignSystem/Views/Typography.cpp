/*
 * Maps the design's text styles to pixel sizes and weights and builds every font by copying the
 * application font. Each font therefore takes whatever family installApplicationFont set. Fonts
 * built before that call keep the earlier family, because they only change size and weight.
 */
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace orvane {

double pixelSize(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle:
      return 26;
    case TextStyle::title:
      return 22;
    case TextStyle::title2:
      return 17;
    case TextStyle::title3:
      return 15;
    case TextStyle::headline:
      return 13;
    case TextStyle::body:
      return 13;
    case TextStyle::callout:
      return 12;
    case TextStyle::subheadline:
      return 11;
    case TextStyle::footnote:
      return 10;
    // Chinese needs a pixel more than Latin text to stay legible at the
    // smallest sizes.
    case TextStyle::caption:
      return 11;
    case TextStyle::caption2:
      return 10;
  }
  // Reached only for a value outside the enumerators; falls back to the body size.
  return 13;
}

namespace {

QFont::Weight defaultWeight(TextStyle style) {
  return style == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

}  // namespace

QFont systemFont(double size, QFont::Weight weight) {
  QFont result = QGuiApplication::font();
  // Rounds to whole pixels and keeps at least one, since a pixel size below 1 is not usable; 0.4
  // rounds to 0 and becomes 1, and 12.6 becomes 13.
  result.setPixelSize(qMax(1, qRound(size)));
  result.setWeight(weight);
  return result;
}

QFont font(TextStyle style, QFont::Weight weight) { return systemFont(pixelSize(style), weight); }

QFont font(TextStyle style) { return font(style, defaultWeight(style)); }

QString installApplicationFont() {
  static const QStringList kPreferred{"Noto Sans CJK SC",    "Source Han Sans SC", "Noto Sans SC",
                                      "WenQuanYi Micro Hei", "Noto Sans",          "DejaVu Sans"};
  const QStringList installed = QFontDatabase::families();
  // Keeps kPreferred's order, not the database's, so the family listed first wins whenever it is
  // installed.
  QStringList chosen;
  for (const auto& family : kPreferred) {
    if (installed.contains(family)) chosen << family;
  }
  QFont font = QGuiApplication::font();
  if (!chosen.isEmpty()) {
    // The rest of the list stands in for glyphs the first family lacks.
    font.setFamilies(chosen);
  }
  // Body size, 13 px, so that widgets with no explicit style match the body text.
  font.setPixelSize(static_cast<int>(pixelSize(TextStyle::body)));
  font.setHintingPreference(QFont::PreferNoHinting);
  QGuiApplication::setFont(font);
  // Reports the first preferred family found, or the family the application already had when none
  // of the list is installed.
  return chosen.isEmpty() ? font.family() : chosen.front();
}

}  // namespace orvane
