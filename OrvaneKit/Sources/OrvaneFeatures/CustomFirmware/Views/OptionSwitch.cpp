/*
 * Paints a 32×18 on/off switch whose state changes only through setOn. A click emits switched with
 * the opposite of on_ and leaves on_ as it is. setOn updates the accessible description and
 * schedules a repaint only when the value actually changes.
 */
#include "OrvaneFeatures/CustomFirmware/Views/OptionSwitch.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

OptionSwitch::OptionSwitch(QWidget* parent) : KeyboardFocus(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // This matches the default on_ of false. Without it, setOn(false) would return early and leave
  // the description unset.
  setAccessibleDescription(QStringLiteral("关"));
  connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT switched(!on_); });
}

void OptionSwitch::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  setAccessibleDescription(on ? QStringLiteral("开") : QStringLiteral("关"));
  update();
}

void OptionSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance look = appearance(this);
  // The track is centred: in a 40×24 widget it is offset by (4, 3).
  const QRectF track = QRectF(0, 0, 32, 18).translated((width() - 32) / 2.0, (height() - 18) / 2.0);
  QColor fill = on_ ? qColor(Theme::brand, look) : qColor(Theme::neutralFill, look);
  // The off track is darkened slightly in light appearance only.
  if (!on_ && look == Appearance::light) fill = fill.darker(108);
  if (!isEnabled()) fill.setAlphaF(0.45f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, 9, 9);
  const double knob = 14;
  // The 14-wide knob sits 2 in from either end. On a track at x 0, that places it at 16 when on
  // and at 2 when off.
  const double x = on_ ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(QColor(0, 0, 0, 40));
  // A translucent black ellipse half a point lower is drawn first, so it shows as a shadow under
  // the knob.
  painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
  QColor knobColor(Qt::white);
  if (!isEnabled()) knobColor.setAlphaF(0.7f);
  painter.setBrush(knobColor);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (showsFocusRing()) {
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    // The ring sits 1.5 outside the track, and its radius is the track's 9 plus 1.5.
    painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), 10.5, 10.5);
  }
}

}  // namespace orvane
