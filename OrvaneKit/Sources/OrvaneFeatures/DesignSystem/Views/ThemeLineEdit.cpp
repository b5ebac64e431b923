/*
 * Draws the stock line edit first and then the focus ring over its edge, so that the ring is not
 * painted over by the field itself.
 */
#include "OrvaneFeatures/DesignSystem/Views/ThemeLineEdit.hpp"

namespace orvane {

void ThemeLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  paintFocusRingAlongEdge(3);
}

}  // namespace orvane

#include "moc_ThemeLineEdit.cpp"
