/*
 * Places a title label and a value widget in one row of a caller's grid. It makes the value's text
 * selectable and then names it through setSummary. setSummary can be called again later with the
 * same value widget to refresh its accessible name.
 */
#include "OrvaneFeatures/DesignSystem/Views/InfoRow.hpp"

#include <QGridLayout>
#include <QLabel>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

// Covers both the value itself and every QLabel inside it, so the text of a composite cell can
// also be selected and copied.
void makeSelectable(QWidget* value) {
  if (auto* label = qobject_cast<QLabel*>(value)) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  for (auto* label : value->findChildren<QLabel*>()) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

}  // namespace

ThemeLabel* InfoRow::add(QGridLayout& grid, int row, std::string_view title, QWidget* value,
                         std::optional<std::string> id, std::optional<std::string> summary) {
  auto* titleLabel = new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary());
  titleLabel->setText(title);
  // The title sits in column 0 and the value in column 1 of `row`.
  grid.addWidget(titleLabel, row, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid.addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
  makeSelectable(value);
  setSummary(value, id, summary);
  return titleLabel;
}

void InfoRow::setSummary(QWidget* value, const std::optional<std::string>& id,
                         const std::optional<std::string>& summary) {
  // Without an identifier nothing is set, not even a given summary.
  if (!id) return;
  value->setObjectName(qText(*id));
  if (summary) {
    value->setAccessibleName(qText(*summary));
  } else if (const auto* label = qobject_cast<QLabel*>(value)) {
    // The cell combines its children: what it shows is what is read.
    value->setAccessibleName(label->text());
  }
}

}  // namespace orvane
