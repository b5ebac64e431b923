/*
 * Draws the keycap mark as vector paths on an 18-unit grid, scaled to the requested side. The
 * static draw does all the drawing. paintEvent calls it, and so can other code with its own
 * painter. The widget only stores the filled flag and an optional colour, and it repaints when
 * either changes.
 */
#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

// The design's 18 × 18 grid.
QPainterPath body() {
  // A body wider at the bottom than the top, with corners rounded by quadratic curves.
  QPainterPath path;
  path.moveTo(5.6, 3.1);
  path.lineTo(12.4, 3.1);
  path.quadTo(13.55, 3.1, 13.75, 4.25);
  path.lineTo(15.15, 13.7);
  path.quadTo(15.35, 15.4, 13.9, 15.4);
  path.lineTo(4.35, 15.4);
  path.quadTo(2.65, 15.4, 2.85, 13.7);
  path.lineTo(4.25, 4.25);
  path.quadTo(4.45, 3.1, 5.6, 3.1);
  path.closeSubpath();
  return path;
}

QPainterPath roundedRect(double x, double y, double width, double height, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
  return path;
}

}  // namespace

KeycapGlyph::KeycapGlyph(bool filled, QWidget* parent) : QWidget(parent), filled_(filled) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeycapGlyph::setFilled(bool filled) {
  if (filled == filled_) return;
  filled_ = filled;
  update();
}

void KeycapGlyph::setColor(std::optional<ViewColor> color) {
  color_ = color;
  update();
}

void KeycapGlyph::draw(QPainter& painter, QPointF origin, double side, bool filled,
                       const QColor& color, double minimumLine) {
  // Saving and restoring leaves the caller's transform, pen and brush as they were.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(origin);
  // A side of 36 gives a factor of 2, so every design unit becomes two pixels.
  painter.scale(side / 18.0, side / 18.0);
  const QPainterPath outline = body();
  const QPainterPath inner = roundedRect(5.1, 2.6, 7.8, 7.6, 1.6);
  if (filled) {
    // The body minus this slightly larger rounded rect leaves a gap around the filled top face.
    const QPainterPath outer = roundedRect(4.35, 1.85, 9.3, 9.1, 2.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(outline.subtracted(outer));
    painter.drawPath(inner);
  } else {
    // The width is in design units. For side 9 and minimumLine 1 it is max(1.3, 2) = 2 units,
    // which is 1 pixel. With no minimum it stays at 1.3 units.
    QPen pen(color, std::max(1.3, minimumLine * 18.0 / side));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawPath(inner);
  }
  painter.restore();
}

void KeycapGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = qColor(color_.value_or(ViewColor::primary()), this);
  // The mark is square, from the top-left, at the shorter side's length, so the rest of the longer
  // side stays empty.
  draw(painter, QPointF(0, 0), qMin(width(), height()), filled_, color);
}

}  // namespace orvane

#include "moc_KeycapGlyph.cpp"
