#pragma once

#include <QFont>
#include <QString>

namespace orvane {

// The named text styles of the design, in pixels of the layout (1 point of
// the design = 1 device-independent pixel).
enum class TextStyle {
  largeTitle,
  title,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption,
  caption2
};

// The application font at the style's size and weight. `weight` overrides
// the style's own (headline is semibold, every other style regular).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The application font at any pixel size, for drawings that size their text
// themselves (legends, gauge labels).
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);

double pixelSize(TextStyle style);

// Picks the application font: the first installed of a CJK family that also
// covers Latin text ("Noto Sans CJK SC" first) and a few fallbacks, at the body
// size, and installs it as the application's font. Chinese then renders with
// real glyphs also on the offscreen platform. Needs a QGuiApplication; returns
// the family it chose.
QString installApplicationFont();

}  // namespace orvane
