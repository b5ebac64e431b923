#pragma once

#include <QAbstractButton>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// A button that shows whether it is the chosen one (checked, so that
// assistive technologies read "selected") but never changes that itself on a
// click: its owner sets it from state. Tiles, swatches and segments.
class ChoiceButton : public KeyboardFocus<QAbstractButton> {
 public:
  explicit ChoiceButton(QWidget* parent) : KeyboardFocus(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void nextCheckState() override {}
};

}  // namespace orvane
