/*
 * Lays out a column of title and optional description that takes the spare width, with a
 * fixed-size switch at the trailing edge. The switch's requested signal is passed on as the row's
 * own, and setOn shows a value with the switch's signals blocked.
 */
#include "OrvaneFeatures/Settings/Views/SettingsToggleRow.hpp"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsSwitch.hpp"

namespace orvane {

SettingsToggleRow::SettingsToggleRow(std::string_view title, std::optional<std::string> description,
                                     std::string_view id, QWidget* parent)
    : QWidget(parent), switch_(new SettingsSwitch(this)) {
  switch_->setObjectName(qText(id));
  switch_->setAccessibleName(qText(title));
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  auto* heading = new ThemeLabel(qText(title), TextStyle::body, ViewColor::primary(), this);
  heading->setWordWrap(true);
  texts->addWidget(heading);
  if (description) {
    auto* detail =
        new ThemeLabel(qText(*description), TextStyle::caption, ViewColor::secondary(), this);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // The description is given to assistive technologies as well as shown.
    switch_->setAccessibleDescription(qText(*description));
  }
  auto* row = new QHBoxLayout(this);
  // The switch's track ends where the row's other content does; its focus
  // ring takes the margin's last points.
  row->setContentsMargins(14, 10, 14 - kFocusRingRoom, 10);
  row->setSpacing(12);
  // Stretch 1 for the texts and 0 for the switch, so the fixed switch keeps its size and the texts
  // wrap instead.
  row->addLayout(texts, 1);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  connect(switch_, &SettingsSwitch::requested, this, &SettingsToggleRow::requested);
}

void SettingsToggleRow::setOn(bool on) {
  // Blocked so that showing the state emits none of the switch's signals.
  const QSignalBlocker blocker(switch_);
  switch_->setChecked(on);
}

// Only the switch is disabled; the labels keep their colours.
void SettingsToggleRow::setSwitchEnabled(bool enabled) { switch_->setEnabled(enabled); }

}  // namespace orvane

#include "moc_SettingsToggleRow.cpp"
