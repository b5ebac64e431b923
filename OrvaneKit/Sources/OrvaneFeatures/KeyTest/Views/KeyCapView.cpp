/*
 * Paints one keycap widget and keeps its accessibility texts in step with its state. `place`
 * stores the exact frame the model computed and gives the widget that frame rounded out to whole
 * pixels. `setKeyState` keeps the old state beside the new one, so `paintEvent` can blend the old
 * state's colours into the new ones as the fade's value runs from 0 to 1. The label is drawn at
 * the largest pixel size whose centred text fits the cap less its inset. Sizes step down half a
 * unit at a time, but never below half the full size.
 */
#include "OrvaneFeatures/KeyTest/Views/KeyCapView.hpp"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {
namespace {

constexpr double kLabelInset = 2;  // between the cap's edge and its label
constexpr int kFadeMs = 80;

QColor mix(const QColor& from, const QColor& to, double progress) {
  // Linear per channel, alpha included: progress 0 gives `from`, 1 gives `to`, and 0.5 the
  // midpoint.
  const auto blend = [&](float a, float b) { return a + (b - a) * static_cast<float>(progress); };
  return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                          blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

}  // namespace

KeyCapView::KeyCapView(KeyCap key, KeyState state, double scale, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), state_(state), previous_(state), scale_(scale) {
  setObjectName(qText(KeyboardCanvasModel::identifier(key_)));
  // The rounded corners leave the widget's corner pixels unpainted, so Qt must not treat the
  // widget as covering its whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.setDuration(kFadeMs);
  fade_.setEasingCurve(QEasingCurve::OutQuad);
  // Each animation step only schedules a repaint; `paintEvent` reads the current value itself.
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  applyAccessibility();
}

void KeyCapView::setKeyState(KeyState state, bool animated) {
  // An unchanged state neither restarts the fade nor rewrites the tooltip and accessible name.
  if (state == state_) return;
  previous_ = state_;
  state_ = state;
  // Stopping first makes an unanimated change show at once, even in the middle of a fade.
  // `paintEvent` uses progress 1 whenever the animation is not running, and progress 1 gives the
  // new state's colours.
  fade_.stop();
  if (animated) fade_.start();
  applyAccessibility();
  update();
}

void KeyCapView::place(double scale, const QRectF& frame) {
  scale_ = scale;
  frame_ = frame;
  setGeometry(frame.toAlignedRect());
  update();
}

void KeyCapView::applyAccessibility() {
  setAccessibleName(qText(KeyboardCanvasModel::accessibleName(key_, state_)));
  setToolTip(plainToolTip(KeyboardCanvasModel::toolTip(key_, state_)));
}

QFont KeyCapView::labelFont() const {
  return systemFont(KeyboardCanvasModel::labelPointSize(scale_));
}

double KeyCapView::fittedLabelSize() const {
  const QString text = qText(KeyboardCanvasModel::capText(key_, state_));
  QFont font = labelFont();
  // A font set by pixel size reports its pixels; otherwise its point size is taken as the starting
  // number.
  const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
  const QSizeF room = frame_.size() - QSizeF(2 * kLabelInset, 2 * kLabelInset);
  // With no text, or no room left inside the 2-point inset on each side, there is nothing to fit
  // and the full size is returned.
  if (text.isEmpty() || room.width() <= 0 || room.height() <= 0) return full;
  double size = full;
  const double smallest = full * KeyboardCanvasModel::kMinimumLabelScale;
  // Each try rounds to whole pixels. A full size of 12 tries 12, 11.5, 11 and so on down to 6. The
  // loop stops at 6 even if the text still overflows there.
  while (size > smallest) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    const QSizeF needed =
        QFontMetricsF(font).boundingRect(QRectF(QPointF(), room), Qt::AlignCenter, text).size();
    if (needed.width() <= room.width() && needed.height() <= room.height()) break;
    size = std::max(smallest, size - 0.5);
  }
  return size;
}

KeyCapView::Colors KeyCapView::colorsOf(KeyState state) const {
  const auto style = KeyboardCanvasModel::style(state);
  // A state without a fill of its own takes the palette's Base colour, which is why a palette
  // change must trigger a repaint.
  return {style.fill ? qColor(*style.fill, this) : palette().color(QPalette::Base),
          qColor(style.border, this), qColor(style.text, this)};
}

void KeyCapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // `frame_` is in parent coordinates and the widget's geometry is its rounded-out rectangle, so
  // the body sits at a fractional offset inside the widget.
  const QRectF body = frame_.translated(-QPointF(geometry().topLeft()));
  const double radius = KeyboardCanvasModel::cornerRadius(scale_);
  // Outside a fade both colour sets are blended at 1, which yields exactly the current state's
  // colours.
  const double progress =
      fade_.state() == QAbstractAnimation::Running ? fade_.currentValue().toDouble() : 1.0;
  const Colors target = colorsOf(state_);
  const Colors from = colorsOf(previous_);
  const Colors colors{mix(from.fill, target.fill, progress),
                      mix(from.border, target.border, progress),
                      mix(from.text, target.text, progress)};

  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.fill);
  painter.drawRoundedRect(body, radius, radius);

  // The border lies inside the edge: a 1-point line half a point in.
  QPen pen(colors.border, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  // Only the undetectable style is dashed.
  if (KeyboardCanvasModel::style(state_).dashed) pen.setDashPattern({3.0, 2.0});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Half a point in keeps the whole 1-point stroke inside the fill's edge. The radius shrinks by
  // the same half point so both outlines curve alike.
  const QRectF edge = body.adjusted(0.5, 0.5, -0.5, -0.5);
  const double edgeRadius = std::max(0.0, radius - 0.5);
  painter.drawRoundedRect(edge, edgeRadius, edgeRadius);

  const QString text = qText(KeyboardCanvasModel::capText(key_, state_));
  if (text.isEmpty()) return;
  QFont font = labelFont();
  // The pixel size from `fittedLabelSize` replaces whatever unit `labelFont` used, so the drawn
  // text matches the size that was measured.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fittedLabelSize()))));
  painter.setFont(font);
  painter.setPen(colors.text);
  painter.drawText(body.adjusted(kLabelInset, kLabelInset, -kLabelInset, -kLabelInset),
                   Qt::AlignCenter, text);
}

void KeyCapView::changeEvent(QEvent* event) {
  // Colours are resolved against the palette at paint time, so a palette change only needs a
  // repaint.
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

}  // namespace orvane

#include "moc_KeyCapView.cpp"
