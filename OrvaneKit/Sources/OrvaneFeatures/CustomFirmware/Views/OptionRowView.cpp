/*
 * Lays out one option as a text column (name, badge, unsaved dot, detail) beside a switch and a
 * fixed-width menu, of which only one is visible. setOption stores the presentation and the flags,
 * and apply pushes them into the widgets. A user action goes through chose, which reports the
 * option id and value id through onSelect_ and then reapplies the stored option_. The control
 * therefore snaps back to the presentation until the owner calls setOption with a new one. option_
 * feeds both the display and the ids that are reported.
 */
#include "OrvaneFeatures/CustomFirmware/Views/OptionRowView.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/Views/ExperimentalBadge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Dot.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeComboBox.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

OptionRowView::OptionRowView(OnSelect onSelect, QWidget* parent)
    : QWidget(parent),
      onSelect_(std::move(onSelect)),
      name_(new ThemeLabel(QString(), TextStyle::body)),
      badge_(new ExperimentalBadge),
      unsaved_(new Dot(ViewColor(Theme::warning))),
      detail_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      switch_(new SwitchButton),
      menu_(new ThemeComboBox) {
  unsaved_->setAccessibleName(QStringLiteral("未保存"));
  detail_->setWordWrap(true);
  // A fixed width of 260 keeps menus in different rows the same size; the size policy stops long
  // value names from widening it.
  menu_->setFixedWidth(260);
  menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  auto* title = new QHBoxLayout();
  title->setContentsMargins(0, 0, 0, 0);
  title->setSpacing(6);
  title->addWidget(name_, 0, Qt::AlignVCenter);
  title->addWidget(badge_, 0, Qt::AlignVCenter);
  title->addWidget(unsaved_, 0, Qt::AlignVCenter);
  title->addStretch(1);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addLayout(title);
  texts->addWidget(detail_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addLayout(texts, 1);
  row->addWidget(switch_, 0, Qt::AlignTop);
  row->addWidget(menu_, 0, Qt::AlignTop);

  connect(switch_, &SwitchButton::switched, this, [this](bool on) {
    // Only an option with an "on" value can be switched. On reports that value, and off reports
    // the stock value.
    if (!option_.onValueID) return;
    chose(on ? *option_.onValueID : option_.stockValueID);
  });
  connect(menu_, &QComboBox::activated, this, [this](int index) {
    // Menu items are built from option_.choices in order, so the index maps straight to a choice.
    // Any index outside that range is ignored.
    if (index < 0 || index >= static_cast<int>(option_.choices.size())) return;
    chose(option_.choices[static_cast<std::size_t>(index)].id);
  });
}

QWidget* OptionRowView::control() const {
  // Returns the same widget that apply makes visible.
  return option_.showsSwitch() ? static_cast<QWidget*>(switch_) : static_cast<QWidget*>(menu_);
}

void OptionRowView::setOption(const OptionRowPresentation& option, bool showsStability,
                              bool isDisabled) {
  option_ = option;
  showsStability_ = showsStability;
  isDisabled_ = isDisabled;
  apply();
}

void OptionRowView::chose(const std::string& valueID) {
  // The owner's state changes (or not) while this runs; the control then
  // shows what the state says, not what was clicked.
  if (onSelect_) onSelect_(option_.id, valueID);
  apply();
}

void OptionRowView::apply() {
  // The blockers keep the programmatic updates below from emitting signals back into chose.
  const QSignalBlocker blockSwitch(switch_);
  const QSignalBlocker blockMenu(menu_);
  const QString identifier = QStringLiteral("custom.option.") + qText(option_.id);
  name_->setText(option_.name);
  badge_->setVisible(option_.isExperimental && showsStability_);
  unsaved_->setVisible(option_.isUnsaved);
  detail_->setText(option_.detail.value_or(""));
  detail_->setVisible(option_.detail.has_value());

  const bool isSwitch = option_.showsSwitch();
  switch_->setVisible(isSwitch);
  menu_->setVisible(!isSwitch);
  // Only the visible control carries the "custom.option.<id>" name, so a lookup by that name finds
  // exactly one widget.
  switch_->setObjectName(isSwitch ? identifier : QString());
  menu_->setObjectName(isSwitch ? QString() : identifier);
  switch_->setAccessibleName(name_->text());
  menu_->setAccessibleName(name_->text());
  switch_->setOn(option_.isOn());

  QStringList labels;
  int selected = -1;
  for (std::size_t index = 0; index < option_.choices.size(); ++index) {
    labels << qText(option_.choices[index].label);
    // With choices a, b, c and selectedValueID "b", selected becomes 1. If no choice matches, it
    // stays -1, and setCurrentIndex(-1) shows no item.
    if (option_.choices[index].id == option_.selectedValueID) selected = static_cast<int>(index);
  }
  QStringList current;
  for (int index = 0; index < menu_->count(); ++index) current << menu_->itemText(index);
  // Item texts are plain text in a combo box; a value's name is shown as it stands.
  if (current != labels) {
    menu_->clear();
    menu_->addItems(labels);
  }
  menu_->setCurrentIndex(selected);
  switch_->setEnabled(!isDisabled_);
  menu_->setEnabled(!isDisabled_);
}

}  // namespace orvane

#include "moc_OptionRowView.cpp"
