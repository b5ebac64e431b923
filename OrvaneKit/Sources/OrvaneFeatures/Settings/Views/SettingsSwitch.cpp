/*
 * A checkable button that never toggles itself: a click emits the opposite of its check state as
 * requested().
 */
#include "OrvaneFeatures/Settings/Views/SettingsSwitch.hpp"

#include "OrvaneFeatures/DesignSystem/Views/SwitchPainter.hpp"

namespace orvane {

SettingsSwitch::SettingsSwitch(QWidget* parent) : KeyboardFocus(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // nextCheckState is empty, so at clicked isChecked() still holds the old value; its negation is
  // the position asked for.
  connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT requested(!isChecked()); });
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  const QPen ring = focusRingPen();
  paintSwitch(*this, kTrack, isChecked(), showsFocusRing() ? &ring : nullptr);
}

}  // namespace orvane

#include "moc_SettingsSwitch.cpp"
