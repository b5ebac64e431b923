/*
 * Keeps the combo box's behaviour but removes the style's focus state, then draws
 * paintFocusRingAlongEdge after the base painting.
 */
#include "OrvaneFeatures/DesignSystem/Views/ThemeComboBox.hpp"

#include <QStyleOptionComboBox>

namespace orvane {

void ThemeComboBox::initStyleOption(QStyleOptionComboBox* option) const {
  QComboBox::initStyleOption(option);
  option->state &= ~QStyle::State_HasFocus;
}

void ThemeComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  paintFocusRingAlongEdge(4);
}

}  // namespace orvane

#include "moc_ThemeComboBox.cpp"
