/*
 * Paints a pill-shaped track centred in the widget, a shadowed white knob at one end, and
 * optionally a focus ring concentric with the track.
 */
#include "OrvaneFeatures/DesignSystem/Views/SwitchPainter.hpp"

#include <QPainter>
#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

void paintSwitch(QWidget& widget, QSizeF size, bool on, const QPen* focusRing) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!widget.isEnabled()) painter.setOpacity(0.45);
  const Appearance look = appearance(&widget);
  const QRectF track(
      QPointF((widget.width() - size.width()) / 2, (widget.height() - size.height()) / 2), size);
  const double radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(on ? qColor(Theme::brand, look)
                      : qColor(look == Appearance::dark ? 0x48443F : 0xD9D5D2));
  painter.drawRoundedRect(track, radius, radius);
  // The knob sits 2 inside the track on each side: an 18-high, 32-wide track gets a 14 knob at
  // left + 2 off or left + 16 on.
  const double knob = track.height() - 4;
  const double x = on ? track.right() - 2 - knob : track.left() + 2;
  // A faint black copy half a point lower serves as the knob's shadow.
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (focusRing) {
    // The band's middle, past the gap.
    const double reach = kFocusRingGap + focusRing->widthF() / 2;
    painter.setPen(*focusRing);
    painter.setBrush(Qt::NoBrush);
    // Growing the corner radius by the same reach keeps the ring's corners concentric with the
    // track's.
    painter.drawRoundedRect(track.adjusted(-reach, -reach, reach, reach), radius + reach,
                            radius + reach);
  }
}

}  // namespace orvane
