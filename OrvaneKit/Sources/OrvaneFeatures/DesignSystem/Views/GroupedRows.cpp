/*
 * Stacks rows on a card and puts a Divider before each row after the first. It keeps every divider
 * in step with row visibility: a divider shows only when its own row shows and some earlier row
 * shows too. Each added row is watched through the event filter, so hiding or showing a row later
 * moves the lines without any call from the owner.
 */
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"

#include <QEvent>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"

namespace orvane {

namespace {

constexpr double kDividerInset = 14;

}  // namespace

GroupedRows::GroupedRows(QWidget* parent) : CardBackground(12, std::nullopt, parent) {}

void GroupedRows::addRow(QWidget* row) {
  QWidget* divider = nullptr;
  // The first row gets a null entry, which keeps dividers_ index-aligned with rows_.
  if (!rows_.empty()) {
    auto* line = new Divider(this);
    line->setInset(kDividerInset);
    divider = line;
    contentLayout()->addWidget(divider);
  }
  dividers_.push_back(divider);
  rows_.push_back(row);
  contentLayout()->addWidget(row);
  // The filter sees this row's ShowToParent and HideToParent, which arrive when it is shown or
  // hidden.
  row->installEventFilter(this);
  updateDividers();
}

int GroupedRows::visibleDividerCount() const {
  int count = 0;
  for (const auto* divider : dividers_) {
    if (divider && !divider->isHidden()) ++count;
  }
  return count;
}

bool GroupedRows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
    updateDividers();
  return CardBackground::eventFilter(watched, event);
}

// With rows A hidden, B shown and C shown, B's divider stays hidden because no shown row precedes
// it, while C's divider shows. A hidden first row therefore leaves no leading line.
void GroupedRows::updateDividers() {
  bool shownBefore = false;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    const bool shown = !rows_[index]->isHidden();
    if (dividers_[index]) dividers_[index]->setVisible(shown && shownBefore);
    shownBefore = shownBefore || shown;
  }
}

}  // namespace orvane

#include "moc_GroupedRows.cpp"
