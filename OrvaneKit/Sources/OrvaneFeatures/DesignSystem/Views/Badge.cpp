/*
 * Draws a capsule badge: the fill and foreground come from badgeColors for the tone, with an
 * optional symbol and then caption-2 text. sizeHint gives the padded width of symbol, spacing and
 * text. paintEvent centres that content, so the badge looks the same when a layout gives it more
 * room. Setters skip values that do not change. Text and symbol changes redo the layout, because
 * they change the size. A tone change only repaints.
 */
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

// The text's inset from the capsule's ends, in points; it is counted twice in sizeHint.
constexpr double kHorizontalPadding = 7;
constexpr double kVerticalPadding = 2;
// The gap between the symbol and the text, added only when a symbol is shown.
constexpr double kBadgeSymbolSpacing = 4;

QFont badgeFont() { return orvane::font(TextStyle::caption2, QFont::DemiBold); }

// The symbol at the small scale beside caption-2 text.
double symbolSize() { return pixelSize(TextStyle::caption2) * 1.1; }

}  // namespace

Badge::Badge(std::string_view text, Tone tone, std::optional<std::string> systemImage,
             QWidget* parent)
    : QWidget(parent), tone_(tone), systemImage_(std::move(systemImage)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setText(text);
}

void Badge::setText(std::string_view text) {
  const QString value = qText(text);
  // An unchanged text returns early, so no relayout or repaint is asked for.
  if (value == text_) return;
  text_ = value;
  setAccessibleName(text_);
  // The text sets the width, so the geometry is updated as well as the look.
  changed();
}

void Badge::setTone(Tone tone) {
  // A tone changes only colours, not size, so a repaint is enough.
  if (tone == tone_) return;
  tone_ = tone;
  update();
}

void Badge::setSystemImage(std::optional<std::string> systemImage) {
  if (systemImage == systemImage_) return;
  systemImage_ = std::move(systemImage);
  changed();
}

void Badge::changed() {
  updateGeometry();
  update();
}

QSize Badge::sizeHint() const {
  const QFontMetricsF metrics(badgeFont());
  double width = metrics.horizontalAdvance(text_) + 2 * kHorizontalPadding;
  if (systemImage_) width += symbolSize() + kBadgeSymbolSpacing;
  const double height = metrics.height() + 2 * kVerticalPadding;
  return {qCeil(width), qCeil(height)};
}

void Badge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto toneColors = badgeColors(tone_);
  const QRectF capsule = QRectF(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(toneColors.fill, this));
  // A corner radius of half the height makes the ends fully round.
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

  const QColor foreground = qColor(toneColors.foreground, this);
  const QFont textFont = badgeFont();
  const QFontMetricsF metrics(textFont);
  // The content width is the hint minus both paddings. Halving the leftover width centres it: a
  // 60-wide badge with 40 of content starts at 10.
  double x = (capsule.width() - (sizeHint().width() - 2 * kHorizontalPadding)) / 2;
  if (systemImage_) {
    const double side = symbolSize();
    SymbolIcon::paint(painter, QRectF(x, (capsule.height() - side) / 2, side, side), *systemImage_,
                      foreground);
    x += side + kBadgeSymbolSpacing;
  }
  painter.setFont(textFont);
  painter.setPen(foreground);
  painter.drawText(QRectF(x, 0, capsule.width() - x, capsule.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace orvane

#include "moc_Badge.cpp"
