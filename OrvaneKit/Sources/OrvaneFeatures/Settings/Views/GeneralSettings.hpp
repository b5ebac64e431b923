#pragma once

#include <QWidget>

#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

namespace orvane {

class SettingsToggleRow;
class ThemeLabel;

// The general tab: launch at login (with the system's description under it
// when a change was refused), the main window at launch and the battery in
// the tray. The last two write their shared settings directly: no action,
// and every holder of the setting follows at once; a change that could not be
// stored is said under them.
class GeneralSettings : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralSettings(SettingsStore store, QWidget* parent = nullptr);

 private:
  void render();

  SettingsStore store_;
  Observation observation_;
  SharedSetting::Observation mainWindowObservation_;
  SharedSetting::Observation batteryObservation_;
  SettingsToggleRow* launchAtLogin_;
  ThemeLabel* loginError_;
  SettingsToggleRow* showMainWindow_;
  SettingsToggleRow* showBattery_;
  ThemeLabel* saveError_;  // a change of the two settings above that was not stored
};

}  // namespace orvane
