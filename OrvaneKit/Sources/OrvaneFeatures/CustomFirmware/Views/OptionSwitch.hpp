#pragma once

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

#include <QAbstractButton>

namespace orvane {

// An on/off switch that only shows the state it is given: a click reports
// switched(!on) and the switch keeps showing the old state until its owner
// sets the new one. Named by its option's name for assistive technologies,
// described "开" or "关".
class OptionSwitch : public KeyboardFocus<QAbstractButton> {
  Q_OBJECT

 public:
  explicit OptionSwitch(QWidget* parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return on_; }

  QSize sizeHint() const override { return {32, 18}; }

 signals:
  void switched(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

}  // namespace orvane
