/*
 * Fills its rectangle with the theme's border colour. The constructor fixes one axis at 1 point
 * and lets the other expand, and setInset repaints only when the inset changes.
 */
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

Divider::Divider(QWidget* parent) : Divider(Qt::Horizontal, parent) {}

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Divider::setInset(double inset) {
  if (inset == inset_) return;
  inset_ = inset;
  update();
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the left edge moves in: an inset of 16 on a 300-wide line fills x from 16 to 300.
  painter.fillRect(QRectF(rect()).adjusted(inset_, 0, 0, 0),
                   qColor(Theme::border, appearance(this)));
}

}  // namespace orvane

#include "moc_Divider.cpp"
