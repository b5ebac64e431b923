/*
 * Centres a large symbol, a bold title and a wrapped description in a column, with equal stretches
 * above and below. The widget's accessible name and description are copied from the two labels.
 * setDescription replaces the description, makes it selectable and refreshes the accessible
 * description.
 */
#include "OrvaneFeatures/CustomFirmware/Views/PagePlaceholder.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

PagePlaceholder::PagePlaceholder(std::string_view title, std::string_view symbol,
                                 std::string_view description, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbol, 40, ViewColor::secondary(), this)),
      title_(new ThemeLabel(QString(), TextStyle::title3, ViewColor::primary(), this)),
      description_(new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary(), this)) {
  // The title style is set again with DemiBold weight, on top of the style given at construction.
  title_->setTextStyle(TextStyle::title3, QFont::DemiBold);
  title_->setText(title);
  description_->setText(description);
  description_->setWordWrap(true);
  title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(8);
  // This stretch and the one at the end are equal, so the block sits vertically centred.
  layout->addStretch(1);
  layout->addWidget(symbol_, 0, Qt::AlignHCenter);
  layout->addSpacing(4);
  layout->addWidget(title_);
  layout->addWidget(description_);
  layout->addStretch(1);
  // The name is read back from the label as QString, so it matches what is shown.
  setAccessibleName(title_->text());
  setAccessibleDescription(description_->text());
}

void PagePlaceholder::setDescription(std::string_view description) {
  description_->setText(description);
  // The constructor's description is not selectable; once setDescription is called, the text stays
  // selectable.
  description_->setSelectable(true);
  setAccessibleDescription(description_->text());
}

}  // namespace orvane

#include "moc_PagePlaceholder.cpp"
