/*
 * Paints a circle in the theme's success colour over the widget's rect, and if a symbol name was
 * given, that symbol in white inside it, inset by inset_ on every side.
 */
#include "OrvaneFeatures/MenuBar/Views/SuccessBadge.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

SuccessBadge::SuccessBadge(std::optional<std::string> symbol, double inset, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), inset_(inset) {
  // Mouse events pass through to the widgets beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SuccessBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(Theme::success, appearance(this)));
  // The ellipse fills the rect, so it is a circle only when the widget is square, as the 6×6 dot
  // is.
  painter.drawEllipse(QRectF(rect()));
  if (symbol_) {
    SymbolIcon::paint(painter, QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_), *symbol_,
                      Qt::white);
  }
}

}  // namespace orvane

#include "moc_SuccessBadge.cpp"
