#pragma once

#include <QLineEdit>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// The style's text field, with the design's focus ring along its edge while
// the keyboard brought the focus there: the style's own mark, a thin
// outline in a darker accent, hardly differs from the field's outline in the
// light appearance.
class ThemeLineEdit : public KeyboardFocus<QLineEdit> {
  Q_OBJECT

 public:
  explicit ThemeLineEdit(QWidget* parent = nullptr) : KeyboardFocus(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane
