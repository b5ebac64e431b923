/*
 * Lays out the two sleep timers in one card and connects them in both directions. Each
 * SleepControl's change becomes a seconds or minutes edit. setPresentation writes the values, the
 * enabled state and the dirty dots back, and skips a presentation equal to the last one.
 */
#include "OrvaneFeatures/Configuration/Views/PowerEditor.hpp"

#include <QGridLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/Configuration/Views/FieldLabel.hpp"
#include "OrvaneFeatures/Configuration/Views/SleepControl.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {

PowerEditor::PowerEditor(QWidget* parent)
    : QWidget(parent),
      sleepLabel_(new FieldLabel("熄灯")),
      sleep_(
          new SleepControl("config.sleep", "熄灯", {30, 300}, 10, 300, &AutomationText::sleepText)),
      deepSleepLabel_(new FieldLabel("深度休眠")),
      deepSleep_(new SleepControl("config.deepSleep", "深度休眠", {15, 300}, 5, 30,
                                  &AutomationText::deepSleepText)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* card =
      new Card("休眠", std::string("范围与官方驱动一致：一级 30–300 秒，二级 15–300 分钟"));
  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(12);
  grid->setColumnStretch(1, 1);
  grid->addWidget(sleepLabel_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(sleep_, 0, 1);
  grid->addWidget(deepSleepLabel_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(deepSleep_, 1, 1);
  card->bodyLayout()->addLayout(grid);
  layout->addWidget(card);

  // The same changed signal carries seconds from the first control and minutes from the second,
  // and the connection decides which Edit it becomes.
  connect(sleep_, &SleepControl::changed, this, [this](std::int64_t seconds) {
    Q_EMIT edited(ConfigurationFeature::Edit::sleepSeconds(seconds));
  });
  connect(deepSleep_, &SleepControl::changed, this, [this](std::int64_t minutes) {
    Q_EMIT edited(ConfigurationFeature::Edit::deepSleepMinutes(minutes));
  });
}

void PowerEditor::setPresentation(const PowerPresentation& presentation) {
  if (shown_ == presentation) return;
  shown_ = presentation;
  // Each dot reads its own field in the dirty set, so a change to one timer marks only its own
  // row.
  sleepLabel_->setDirty(presentation.dirty.contains(ProfileField::sleepSeconds));
  sleep_->setValue(presentation.sleepSeconds);
  // Both controls follow the single isEnabled flag.
  sleep_->setEnabled(presentation.isEnabled);
  deepSleepLabel_->setDirty(presentation.dirty.contains(ProfileField::deepSleepMinutes));
  deepSleep_->setValue(presentation.deepSleepMinutes);
  deepSleep_->setEnabled(presentation.isEnabled);
}

}  // namespace orvane

#include "moc_PowerEditor.cpp"
