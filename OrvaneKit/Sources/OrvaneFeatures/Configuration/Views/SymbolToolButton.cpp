/*
 * A flat tool button that shows a named symbol icon, tinted with a theme colour and sized as
 * requested. The icon is rebuilt when the palette or parent changes, so its tint follows the
 * colour resolved for the widget.
 */
#include "OrvaneFeatures/Configuration/Views/SymbolToolButton.hpp"

#include <QEvent>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

SymbolToolButton::SymbolToolButton(std::string_view symbol, double size, ViewColor color,
                                   QWidget* parent)
    : QToolButton(parent), symbol_(symbol), color_(color) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  // The requested size is rounded to whole pixels, so for example 17.6 gives an 18×18 icon.
  const int side = qRound(size);
  setIconSize(QSize(side, side));
  applyIcon();
}

void SymbolToolButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // Either of these changes can alter the colour that qColor resolves for this widget, so the icon
  // is regenerated.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
    applyIcon();
  }
}

void SymbolToolButton::applyIcon() { setIcon(SymbolIcon::icon(symbol_, qColor(color_, this))); }

}  // namespace orvane

#include "moc_SymbolToolButton.cpp"
