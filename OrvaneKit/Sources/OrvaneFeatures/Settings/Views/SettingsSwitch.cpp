#include "OrvaneFeatures/Settings/Views/SettingsSwitch.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

SettingsSwitch::SettingsSwitch(QWidget* parent) : KeyboardFocus(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT requested(!isChecked()); });
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.45);
  const Appearance look = appearance(this);
  const QSizeF size = sizeHint();
  const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  const double radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? qColor(Theme::brand, look)
                               : qColor(look == Appearance::dark ? 0x48443F : 0xD9D5D2));
  painter.drawRoundedRect(track, radius, radius);
  const double knob = track.height() - 4;
  const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (showsFocusRing()) {
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
  }
}

}  // namespace orvane
