#pragma once

#include <QWidget>

#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

namespace orvane {

class SettingsToggleRow;
class ThemeLabel;

// The labs tab: a warning note and the custom-firmware switch. The switch
// shows the shared setting and only asks: turning it on brings up the risk
// sheet, and it stays off until the risk is confirmed there.
class LabsSettings : public QWidget {
  Q_OBJECT

 public:
  explicit LabsSettings(SettingsStore store, QWidget* parent = nullptr);

 private:
  void render();

  SettingsStore store_;
  Observation observation_;
  SharedSetting::Observation settingObservation_;
  SettingsToggleRow* customFirmware_;
  ThemeLabel* saveError_;  // the switch's change was not stored
};

}  // namespace orvane
