/*
 * Draws a spinning indeterminate indicator: a faint full ring with a 100-degree arc over it. A
 * QTimer moves the arc's start 30 degrees every 50 ms, and each tick asks for a repaint. The timer
 * starts in showEvent and stops in hideEvent.
 */
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"

#include <QPainter>
#include <QPen>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

ActivityIndicator::ActivityIndicator(int side, QWidget* parent) : QWidget(parent), side_(side) {
  setFixedSize(side_, side_);
  setAccessibleName(QStringLiteral("读取中"));
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // There are twelve positions, one turn every 600 ms; the start is painted as -angle_, so the
    // arc turns clockwise.
    angle_ = (angle_ + 30) % 360;
    update();
  });
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The stroke is an eighth of the side, but never below 1.5: side 16 gives 2.
  const double width = std::max(1.5, side_ / 8.0);
  // Insetting the rectangle by the full stroke width keeps the rounded stroke inside the widget's
  // fixed square.
  const QRectF ring = QRectF(rect()).adjusted(width, width, -width, -width);
  QPen track(qColor(ViewColor::tertiary(), this), width);
  track.setCapStyle(Qt::RoundCap);
  painter.setPen(track);
  painter.drawEllipse(ring);
  QPen arc(qColor(ViewColor::secondary(), this), width);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt measures arcs in sixteenths of a degree, counter-clockwise.
  painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void ActivityIndicator::showEvent(QShowEvent* event) {
  timer_.start();
  QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
  timer_.stop();
  QWidget::hideEvent(event);
}

}  // namespace orvane

#include "moc_ActivityIndicator.cpp"
