/*
 * A focusable button that draws a switch from on_ but never flips it itself: clicks report the
 * opposite state, and only setOn changes what is shown and the on/off accessible description.
 */
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"

#include "OrvaneFeatures/DesignSystem/Views/SwitchPainter.hpp"

namespace orvane {

SwitchButton::SwitchButton(QWidget* parent) : KeyboardFocus(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleDescription(QStringLiteral("关"));
  connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT switched(!on_); });
}

void SwitchButton::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  setAccessibleDescription(on ? QStringLiteral("开") : QStringLiteral("关"));
  update();
}

void SwitchButton::paintEvent(QPaintEvent*) {
  const QPen ring = focusRingPen();
  // The ring is passed only while keyboard focus should be shown.
  paintSwitch(*this, kTrack, on_, showsFocusRing() ? &ring : nullptr);
}

}  // namespace orvane

#include "moc_SwitchButton.cpp"
