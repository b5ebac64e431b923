/*
 * Draws a circle from one of two fills kept in a variant: a theme colour, or an optional lighting
 * colour whose absence means random colours. Both setters go through setFill, which repaints only
 * when the fill changes. A theme colour fills the whole square, a lighting colour gets its fill
 * inside a border-coloured hairline, and no colour gets a conical wheel of hues.
 */
#include "OrvaneFeatures/DesignSystem/Views/Dot.hpp"

#include <utility>

#include <QConicalGradient>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

Dot::Dot(ViewColor color, int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), fill_(color) {
  setFixedSize(diameter, diameter);
}

void Dot::setColor(ViewColor color) { setFill(color); }

void Dot::setLightingColor(std::optional<LEDColor> color) { setFill(color); }

void Dot::setFill(Fill fill) {
  if (fill == fill_) return;
  fill_ = std::move(fill);
  update();
}

void Dot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (const auto* color = std::get_if<ViewColor>(&fill_)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(*color, this));
    painter.drawEllipse(QRectF(rect()));
    return;
  }
  // Inside the hairline's middle, so that the whole line shows.
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The theme-colour case returned above, so the variant holds the optional here.
  if (const auto& lighting = std::get<std::optional<LEDColor>>(fill_)) {
    painter.setBrush(QColor(lighting->r, lighting->g, lighting->b));
    painter.setPen(QPen(qColor(Theme::border, appearance(this)), 1));
  } else {
    QConicalGradient hues(circle.center(), 0);
    const QColor stops[] = {Qt::red,  Qt::yellow,          Qt::green, Qt::cyan,
                            Qt::blue, QColor(128, 0, 128), Qt::red};
    // Positions rise with the index, so the hues run counter-clockwise from three o'clock.
    for (int index = 0; index < 7; ++index) hues.setColorAt(index / 6.0, stops[index]);
    painter.setBrush(hues);
    painter.setPen(Qt::NoPen);
  }
  painter.drawEllipse(circle);
}

}  // namespace orvane

#include "moc_Dot.cpp"
