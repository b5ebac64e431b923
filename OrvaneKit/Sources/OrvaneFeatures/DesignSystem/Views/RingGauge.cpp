/*
 * Paints a track circle, then a progress arc, then an optional centred label, all from the stored
 * fields on each paint. Each setter stores its value and asks for a repaint only when the value
 * changed. fraction_ is kept exactly as given; clamping happens only in shownFraction, through
 * RingGaugeModel, so fraction() and what is drawn can differ.
 */
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/RingGaugeModel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

RingGauge::RingGauge(double fraction, ViewColor tint, double lineWidth,
                     std::optional<std::string> label, QWidget* parent)
    : QWidget(parent),
      fraction_(fraction),
      tint_(tint),
      lineWidth_(lineWidth),
      label_(std::move(label)) {
  // The gauge takes no clicks; they reach the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RingGauge::setFraction(double fraction) {
  // NaN never equals itself, so a NaN always repaints; harmless.
  if (fraction == fraction_) return;
  fraction_ = fraction;
  update();
}

void RingGauge::setTint(ViewColor tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void RingGauge::setLabel(std::optional<std::string> label) {
  if (label == label_) return;
  label_ = std::move(label);
  update();
}

double RingGauge::shownFraction() const { return RingGaugeModel::clampedFraction(fraction_); }

void RingGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = qMin(width(), height());
  const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
  // Inset by half the stroke so the stroke stays inside the square. For example, side 40 and
  // lineWidth 4 give a ring from 2 to 38, 36 across.
  const QRectF ring =
      square.adjusted(lineWidth_ / 2, lineWidth_ / 2, -lineWidth_ / 2, -lineWidth_ / 2);

  QPen track(qColor(Theme::neutralFill, this), lineWidth_, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(track);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(ring);

  const double shown = shownFraction();
  if (shown > 0) {
    QPen progress(qColor(tint_, this), lineWidth_, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(progress);
    // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees:
    // start at twelve o'clock, run clockwise.
    const int span = -qRound(shown * 360.0 * 16.0);
    // From 1 up, the whole circle is stroked as an ellipse, with no arc ends or caps.
    if (shown >= 1.0) {
      painter.drawEllipse(ring);
    } else {
      painter.drawArc(ring, 90 * 16, span);
    }
  }

  if (label_) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(orvane::font(TextStyle::caption2, QFont::Bold));
    // The label is centred in the whole square, over the ring's hole.
    painter.drawText(square, Qt::AlignCenter, QString::fromStdString(*label_));
  }
}

}  // namespace orvane

#include "moc_RingGauge.cpp"
