/*
 * Builds the general tab as one card of rows inside a SettingsForm: three switches, an error line
 * after the login switch and a save-error line after the last. A request from the launch-at-login
 * switch goes to the store as an action, while the other two write their shared settings directly.
 * render reads everything back from the state and is driven by the store observation and by two
 * setting observations queued onto this widget's thread. It does nothing while the store has no
 * state.
 */
#include "OrvaneFeatures/Settings/Views/GeneralSettings.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsForm.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsToggleRow.hpp"

namespace orvane {

GeneralSettings::GeneralSettings(SettingsStore store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      launchAtLogin_(new SettingsToggleRow("登录时打开", std::nullopt, "settings.launchAtLogin")),
      loginError_(new ThemeLabel(QString(), TextStyle::caption, ViewColor(Theme::warning))),
      showMainWindow_(new SettingsToggleRow("启动时显示主窗口", std::string("关闭后只在托盘运行"),
                                            "settings.showMainWindow")),
      showBattery_(
          new SettingsToggleRow("托盘图标显示电量百分比", std::nullopt, "settings.showBattery")),
      saveError_(new ThemeLabel(QString(), TextStyle::caption, ViewColor(Theme::warning))) {
  auto* form = new SettingsForm(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  auto section = form->addSection();
  loginError_->setWordWrap(true);
  loginError_->setObjectName(QStringLiteral("settings.loginItemError"));
  section.rows->addRow(launchAtLogin_);
  section.rows->addRow(SettingsForm::row(loginError_));
  section.rows->addRow(showMainWindow_);
  section.rows->addRow(showBattery_);
  saveError_->setWordWrap(true);
  saveError_->setObjectName(QStringLiteral("settings.saveError"));
  section.rows->addRow(SettingsForm::row(saveError_));

  connect(launchAtLogin_, &SettingsToggleRow::requested, this, [this](bool on) {
    // Rendering right after the request puts the switch back to the state's value, whether or not
    // the store took the change.
    if (store_->isPresent()) store_->send(SettingsFeature::LaunchAtLoginChanged{on});
    render();
  });
  connect(showMainWindow_, &SettingsToggleRow::requested, this, [this](bool on) {
    // No action is sent, so the store observation may not fire; the setting's own observation
    // renders again later, queued.
    if (store_->isPresent()) store_->state().showMainWindowAtLaunch.set(on);
    render();
  });
  connect(showBattery_, &SettingsToggleRow::requested, this, [this](bool on) {
    if (store_->isPresent()) store_->state().showBatteryInMenuBar.set(on);
    render();
  });

  // All three observations are members, held as long as the widget lives.
  observation_ = store_->observe([this] { render(); });
  // These catch changes to the settings made elsewhere, on any thread.
  mainWindowObservation_ =
      followSetting(store_->state().showMainWindowAtLaunch, this, [this] { render(); });
  batteryObservation_ =
      followSetting(store_->state().showBatteryInMenuBar, this, [this] { render(); });
  render();
}

void GeneralSettings::render() {
  if (!store_->isPresent()) return;
  const auto& state = store_->state();
  launchAtLogin_->setOn(state.launchAtLogin);
  // The system's own words, shown as they are.
  loginError_->setText(state.loginItemError.value_or(""));
  // The row wrapper from SettingsForm::row is hidden, not the label alone, so no empty 14 × 10
  // padded row is left behind.
  loginError_->parentWidget()->setVisible(state.loginItemError.has_value());
  showMainWindow_->setOn(state.showMainWindowAtLaunch.value());
  showBattery_->setOn(state.showBatteryInMenuBar.value());
  // Both settings are passed together; the result is one notice or none.
  const auto saveFailure = SettingsFeature::saveFailureNotice(
      {&state.showMainWindowAtLaunch, &state.showBatteryInMenuBar});
  saveError_->setText(saveFailure.value_or(""));
  saveError_->parentWidget()->setVisible(saveFailure.has_value());
}

}  // namespace orvane

#include "moc_GeneralSettings.cpp"
