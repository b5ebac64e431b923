/*
 * Stacks sections and loose widgets in a vertical column on the theme background. The constructor
 * adds a stretch that must remain the column's last item: addSection and addWidget insert before
 * count() - 1, so content keeps its order of addition and stays at the top. The static row()
 * helpers wrap content in padded rows for a section's card.
 */
#include "OrvaneFeatures/Settings/Views/SettingsForm.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(20, 20, 20, 20);
  column_->setSpacing(16);
  // This stretch is the item that addSection and addWidget take count() - 1 to be.
  column_->addStretch(1);
}

SettingsForm::Section SettingsForm::addSection(std::optional<std::string> header) {
  auto* container = new QWidget(this);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // Without a header the section is only its card.
  if (header) {
    auto* title =
        new ThemeLabel(qText(*header), TextStyle::caption, ViewColor::secondary(), container);
    title->setTextStyle(TextStyle::caption, QFont::DemiBold);
    title->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(title);
  }
  auto* rows = new GroupedRows(container);
  layout->addWidget(rows);
  // Before the stretch that keeps the sections at the top.
  column_->insertWidget(column_->count() - 1, container);
  return {container, rows};
}

void SettingsForm::addWidget(QWidget* widget) {
  // Reparented to the form so the form owns it, wherever it came from.
  widget->setParent(this);
  column_->insertWidget(column_->count() - 1, widget);
}

// The new row takes the layout as its own; the 14 × 10 padding matches SettingsToggleRow's
// margins.
QWidget* SettingsForm::row(QLayout* content) {
  auto* row = new QWidget;
  content->setContentsMargins(14, 10, 14, 10);
  row->setLayout(content);
  return row;
}

QWidget* SettingsForm::row(QWidget* content) {
  auto* layout = new QVBoxLayout;
  layout->addWidget(content);
  return row(layout);
}

void SettingsForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole rect with the background colour for this widget's appearance.
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_SettingsForm.cpp"
