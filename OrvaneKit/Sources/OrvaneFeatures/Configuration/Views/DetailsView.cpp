/*
 * Shows the read-only details card: a grid of title and value rows inside a card, rebuilt from
 * scratch whenever a different presentation arrives.
 */
#include "OrvaneFeatures/Configuration/Views/DetailsView.hpp"

#include <QGridLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/InfoRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

DetailsView::DetailsView(QWidget* parent)
    : QWidget(parent), rows_(new QWidget), grid_(new QGridLayout(rows_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card("其他参数（只读）");
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(16);
  grid_->setVerticalSpacing(6);
  // The value column takes all the spare width, and the titles stay as wide as their text.
  grid_->setColumnStretch(1, 1);
  card->addBody(rows_);
  layout->addWidget(card);
}

void DetailsView::setPresentation(const DeviceDetailsPresentation& presentation) {
  // An equal presentation keeps the existing rows, so repeated renders do not recreate widgets.
  if (shown_ == presentation) return;
  shown_ = presentation;
  // Every old row widget is deleted with its layout item before the new rows are added from row 0.
  while (QLayoutItem* item = grid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int row = 0;
  for (const auto& detail : presentation.rows) {
    auto* value = new ThemeLabel(QString(), TextStyle::body, ViewColor::primary());
    value->setText(detail.value);
    InfoRow::add(*grid_, row++, detail.title, value);
  }
}

}  // namespace orvane

#include "moc_DetailsView.cpp"
