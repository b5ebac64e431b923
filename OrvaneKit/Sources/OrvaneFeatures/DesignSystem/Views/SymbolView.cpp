/*
 * Draws one symbol as a fixed square. The constructor and setSymbolSize size the widget from
 * sizeHint. The setters repaint only when a value really changes. paintEvent resolves the colour
 * against the current palette on each paint.
 */
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"

#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

SymbolView::SymbolView(std::string_view symbol, double size, ViewColor color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Clicks pass through to whatever lies underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

void SymbolView::setSymbol(std::string_view symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  update();
}

void SymbolView::setColor(const ViewColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void SymbolView::setSymbolSize(double size) {
  if (size == size_) return;
  size_ = size;
  setFixedSize(sizeHint());
  update();
}

QSize SymbolView::sizeHint() const {
  // qCeil rounds up so the symbol is not clipped: a size of 13.2 gives a 14-pixel square.
  const int side = qCeil(size_);
  return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  SymbolIcon::paint(painter, rect(), symbol_, qColor(color_, this));
}

}  // namespace orvane

#include "moc_SymbolView.cpp"
