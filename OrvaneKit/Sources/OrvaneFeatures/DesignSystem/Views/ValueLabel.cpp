/*
 * Draws a value and a suffix side by side with two fonts and colours, sharing one baseline. Every
 * setter stores its part and goes through changed, so the layout asks for a new sizeHint and the
 * widget repaints. sizeHint and paintEvent measure with the same font metrics, which keeps the
 * reserved width and the drawn text in step.
 */
#include "OrvaneFeatures/DesignSystem/Views/ValueLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

ValueLabel::ValueLabel(std::string_view value, std::string_view suffix, QWidget* parent)
    : QWidget(parent),
      valueFont_(orvane::font(TextStyle::title2, QFont::Bold)),
      suffixFont_(orvane::font(TextStyle::callout)) {
  // The height is fixed to the fonts' ascent plus descent, so a layout never stretches the label
  // vertically.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setText(value, suffix);
}

void ValueLabel::setText(std::string_view value, std::string_view suffix) {
  const QString newValue = qText(value);
  const QString newSuffix = qText(suffix);
  // The empty accessible name lets the constructor's first call through even when both texts are
  // empty and so equal the default members; later calls with unchanged texts do nothing.
  if (newValue == value_ && newSuffix == suffix_ && !accessibleName().isEmpty()) return;
  value_ = newValue;
  suffix_ = newSuffix;
  setAccessibleName(value_ + suffix_);
  changed();
}

void ValueLabel::setValueStyle(TextStyle style, QFont::Weight weight, ViewColor color) {
  valueFont_ = orvane::font(style, weight);
  valueColor_ = color;
  changed();
}

void ValueLabel::setSuffixStyle(TextStyle style, QFont::Weight weight, ViewColor color) {
  suffixFont_ = orvane::font(style, weight);
  suffixColor_ = color;
  changed();
}

// updateGeometry makes the enclosing layout read sizeHint again, since the width follows the texts
// and fonts; update alone would only repaint at the old size.
void ValueLabel::changed() {
  updateGeometry();
  update();
}

QSize ValueLabel::sizeHint() const {
  const QFontMetricsF value(valueFont_);
  const QFontMetricsF suffix(suffixFont_);
  // The suffix adds nothing when empty; for example, a value advance of 20.3 and a suffix advance
  // of 12.5 give 32.8, which is rounded up to 33, plus one gives 34.
  const double width =
      value.horizontalAdvance(value_) + (suffix_.isEmpty() ? 0 : suffix.horizontalAdvance(suffix_));
  const double ascent = qMax(value.ascent(), suffix.ascent());
  const double descent = qMax(value.descent(), suffix.descent());
  return {qCeil(width) + 1, qCeil(ascent + descent)};
}

void ValueLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFontMetricsF value(valueFont_);
  const QFontMetricsF suffix(suffixFont_);
  // Taking the larger ascent puts both texts on one baseline, so the smaller suffix lines up with
  // the bottom of the larger value rather than with its top.
  const double baseline = qMax(value.ascent(), suffix.ascent());
  painter.setFont(valueFont_);
  painter.setPen(qColor(valueColor_, this));
  painter.drawText(QPointF(0, baseline), value_);
  if (!suffix_.isEmpty()) {
    painter.setFont(suffixFont_);
    painter.setPen(qColor(suffixColor_, this));
    // Starts exactly where the value's advance ends, matching the width summed in sizeHint.
    painter.drawText(QPointF(value.horizontalAdvance(value_), baseline), suffix_);
  }
}

}  // namespace orvane

#include "moc_ValueLabel.cpp"
