/*
 * Builds a label from a SymbolView and a text label side by side, the symbol held level with the
 * text's first line by a spacer recomputed whenever the text style or symbol scale changes. Both
 * public ways in end in one private constructor that takes the text label ready-made, which is how
 * oneLine swaps in a OneLineLabel. Colour changes go through applyColors, so the symbol follows
 * the text colour unless given its own.
 */
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"

#include <QBoxLayout>
#include <QSpacerItem>

#include <algorithm>

#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

SymbolLabel::SymbolLabel(std::string_view text, std::string_view symbol, TextStyle style,
                         ViewColor color, QWidget* parent)
    : SymbolLabel(text, symbol, style, color, new ThemeLabel(QString(), style, color), parent) {}

SymbolLabel* SymbolLabel::oneLine(std::string_view symbol, TextStyle style, ViewColor color,
                                  QWidget* parent) {
  auto* line = new OneLineLabel(QString(), style, color);
  // An ignored horizontal policy lets layouts give the text any width, down to none, whatever its
  // length.
  line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return new SymbolLabel("", symbol, style, color, line, parent);
}

SymbolLabel::SymbolLabel(std::string_view text, std::string_view symbol, TextStyle style,
                         ViewColor color, ThemeLabel* textLabel, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbol, pixelSize(style), color, this)),
      text_(textLabel),
      symbolOffset_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed)),
      color_(color) {
  // The text label arrives without a parent; the SymbolLabel takes ownership.
  text_->setParent(this);
  // The symbol stands beside the text's first line, also when the text wraps
  // onto several; the two together are centred in a taller label.
  auto* symbolColumn = new QVBoxLayout;
  symbolColumn->setSpacing(0);
  symbolColumn->addItem(symbolOffset_);
  symbolColumn->addWidget(symbol_);
  symbolColumn->addStretch(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(qRound(pixelSize(style) * 0.4));
  row->addLayout(symbolColumn);
  row->addWidget(text_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  setText(text);
  applySymbolSize();
}

void SymbolLabel::setText(std::string_view text) {
  if (auto* line = qobject_cast<OneLineLabel*>(text_)) {
    line->setFullText(qText(text));
    // The one-line form keeps the whole text for its elided display and tooltip; an empty text
    // clears the tooltip.
    line->setToolTip(text.empty() ? QString() : plainToolTip(text));
  } else {
    text_->setText(text);
  }
  setAccessibleName(qText(text));
}

void SymbolLabel::setSymbol(std::string_view symbol) { symbol_->setSymbol(symbol); }

void SymbolLabel::setColor(const ViewColor& color) {
  color_ = color;
  applyColors();
}

void SymbolLabel::setSymbolColor(std::optional<ViewColor> color) {
  symbolColor_ = color;
  applyColors();
}

void SymbolLabel::setSmallSymbol(bool small) {
  small_ = small;
  applySymbolSize();
}

void SymbolLabel::setTextStyle(TextStyle style, QFont::Weight weight) {
  text_->setTextStyle(style, weight);
  applySymbolSize();
}

void SymbolLabel::applyColors() {
  text_->setColor(color_);
  // After a reset to nullopt the symbol takes the text colour again.
  symbol_->setColor(symbolColor_.value_or(color_));
}

void SymbolLabel::applySymbolSize() {
  // A symbol as tall as the text's capital letters plus a little, like a
  // glyph of the same font.
  const double textSize = text_->font().pixelSize();
  // A 13-pixel text gives a 16-pixel symbol (16.25 rounded), or 12 when small (11.7 rounded).
  symbol_->setSymbolSize(std::round(textSize * (small_ ? 0.9 : 1.25)));
  // The spacer lowers the symbol by half of what the text line's height exceeds the symbol view's
  // current height; a taller symbol gets no offset.
  const int offset = std::max(0, (text_->fontMetrics().height() - symbol_->height()) / 2);
  symbolOffset_->changeSize(0, offset, QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Changing a spacer's size does not notify its layout, so the layout is invalidated to take up
  // the new offset.
  layout()->invalidate();
}

}  // namespace orvane

#include "moc_SymbolLabel.cpp"
