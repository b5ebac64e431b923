/*
 * Makes a borderless button that shows only a symbol. The constructor fixes the icon's square side
 * and renders the icon once. changeEvent renders it again when the palette or parent changes, so
 * the colour it resolves from the palette stays current. Painting drops the style's focus state,
 * then draws paintFocusRingAlongEdge over the base button.
 */
#include "OrvaneFeatures/DesignSystem/Views/SymbolToolButton.hpp"

#include <QEvent>
#include <QStyleOptionToolButton>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

SymbolToolButton::SymbolToolButton(std::string_view symbol, double size, ViewColor color,
                                   QWidget* parent)
    : KeyboardFocus(parent), symbol_(symbol), color_(color) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  // qRound goes to the nearest whole pixel: a size of 15.5 gives 16, and 15.4 gives 15.
  const int side = qRound(size);
  setIconSize(QSize(side, side));
  applyIcon();
}

void SymbolToolButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // A new parent can bring a different inherited palette, so the icon is coloured again then too.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
    applyIcon();
  }
}

void SymbolToolButton::initStyleOption(QStyleOptionToolButton* option) const {
  QToolButton::initStyleOption(option);
  // With State_HasFocus cleared, the style draws no focus mark of its own, and the ring comes only
  // from paintEvent.
  option->state &= ~QStyle::State_HasFocus;
}

void SymbolToolButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  paintFocusRingAlongEdge(5);
}

void SymbolToolButton::applyIcon() { setIcon(SymbolIcon::icon(symbol_, qColor(color_, this))); }

}  // namespace orvane

#include "moc_SymbolToolButton.cpp"
