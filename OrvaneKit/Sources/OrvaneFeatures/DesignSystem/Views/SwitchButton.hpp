#pragma once

#include <QAbstractButton>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// A small on/off switch, drawn by the design system's switch painter, that
// only shows the state it is given: a click (or Space) reports switched(!on)
// and the switch keeps showing the old state until its owner sets the new
// one. Its owner names it for assistive technologies; it is described "开"
// or "关".
class SwitchButton : public KeyboardFocus<QAbstractButton> {
  Q_OBJECT

 public:
  explicit SwitchButton(QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return on_; }

  // The track, and room for the focus ring around it.
  static constexpr QSize kTrack{32, 18};
  QSize sizeHint() const override { return withFocusRingRoom(kTrack); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  void switched(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

}  // namespace orvane
