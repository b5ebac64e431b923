/*
 * Paints a fixed 6×6 circle filled with the theme's warning colour for the current appearance,
 * named for assistive technologies.
 */
#include "OrvaneFeatures/CustomFirmware/Views/UnsavedDot.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

UnsavedDot::UnsavedDot(QWidget* parent) : QWidget(parent) {
  setFixedSize(6, 6);
  setAccessibleName(QStringLiteral("未保存"));
}

void UnsavedDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(Theme::warning, appearance(this)));
  // The ellipse fills the whole widget rect, so the circle is as wide as the widget.
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace orvane

#include "moc_UnsavedDot.cpp"
