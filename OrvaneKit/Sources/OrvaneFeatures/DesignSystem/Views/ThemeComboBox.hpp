#pragma once

#include <QComboBox>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// The style's combo box, with the design's focus ring along its edge while
// the keyboard brought the focus there. The style's own mark, a translucent
// tint, is left out: on the light appearance's pale button it was not seen.
class ThemeComboBox : public KeyboardFocus<QComboBox> {
  Q_OBJECT

 public:
  explicit ThemeComboBox(QWidget* parent = nullptr) : KeyboardFocus(parent) {}

 protected:
  void initStyleOption(QStyleOptionComboBox* option) const override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane
