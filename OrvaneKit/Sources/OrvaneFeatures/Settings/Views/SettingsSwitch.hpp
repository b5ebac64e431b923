#pragma once

#include <QAbstractButton>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// An on/off switch of the settings window. It only shows the state it is
// given: a click (or Space) reports the position the user asked for with
// requested() and leaves the switch as it was until its owner sets it from
// the state, so a switch whose change needs a confirmation stays off until
// it is confirmed. Read as a check box by assistive technologies.
class SettingsSwitch : public KeyboardFocus<QAbstractButton> {
  Q_OBJECT

 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);

  // The track, and room for the focus ring around it.
  static constexpr QSize kTrack{34, 20};
  QSize sizeHint() const override { return withFocusRingRoom(kTrack); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  void requested(bool on);

 protected:
  void nextCheckState() override {}
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane
