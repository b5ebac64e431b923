/*
 * Builds a card whose content layout keeps four fixed places (title, value, stretch, footer), so
 * the value and footer can be swapped later by index without moving the others. The constructor
 * lays down the title and two zero-size spacings as placeholders, then hands the given widgets to
 * setValue and setFooter, which both go through replace. Labels made by the static helpers have no
 * parent until they are handed to the tile.
 */
#include "OrvaneFeatures/DesignSystem/Views/StatTile.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

// Positions in the content layout: title, value, stretch, footer.
constexpr int kValueIndex = 1;
constexpr int kFooterIndex = 3;

}  // namespace

StatTile::StatTile(std::string_view title, std::string_view systemImage, QWidget* value,
                   QWidget* footer, QWidget* parent)
    : CardBackground(14, 14, parent),
      title_(
          new SymbolLabel(title, systemImage, TextStyle::caption, ViewColor::secondary(), this)) {
  setMinimumHeight(92);
  title_->setTextStyle(TextStyle::caption, QFont::DemiBold);
  title_->setSymbolColor(ViewColor(Theme::accent));
  contentLayout()->setSpacing(8);
  contentLayout()->addWidget(title_);
  contentLayout()->insertSpacing(kValueIndex, 0);  // the value's place
  contentLayout()->addStretch(1);
  contentLayout()->insertSpacing(kFooterIndex, 0);  // the footer's place
  // With nullptr, replace sees the slot already empty and leaves the placeholder spacing where it
  // is.
  setValue(value);
  setFooter(footer);
}

void StatTile::setTitle(std::string_view title) {
  title_->setText(title);
  setAccessibleName(title_->accessibleName());
}

void StatTile::setSystemImage(std::string_view systemImage) { title_->setSymbol(systemImage); }

void StatTile::replace(QWidget*& slot, QWidget* widget, int index) {
  // Setting the widget already shown does nothing; past this point the current widget would be
  // scheduled for deletion and then put back.
  if (widget == slot) return;
  auto* layout = contentLayout();
  // The place holds either the widget or an empty spacing of zero.
  delete layout->takeAt(index);
  // The old widget is deleted through the event loop rather than at once.
  if (slot) slot->deleteLater();
  slot = widget;
  if (slot) {
    // The tile takes ownership of the new widget; show() is needed because a widget reparented
    // into a visible parent stays hidden.
    slot->setParent(this);
    layout->insertWidget(index, slot);
    slot->show();
  } else {
    layout->insertSpacing(index, 0);
  }
}

void StatTile::setValue(QWidget* value) { replace(value_, value, kValueIndex); }

void StatTile::setFooter(QWidget* footer) { replace(footer_, footer, kFooterIndex); }

ThemeLabel* StatTile::valueLabel(std::string_view text) {
  auto* label = new ThemeLabel(QString(), TextStyle::title2, ViewColor::primary());
  label->setTextStyle(TextStyle::title2, QFont::Bold);
  label->setText(text);
  return label;
}

ThemeLabel* StatTile::footerLabel(std::string_view text) {
  auto* label = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace orvane

#include "moc_StatTile.cpp"
