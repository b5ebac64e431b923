#pragma once

#include <memory>
#include <string_view>

#include "OrvaneFeatures/Dependencies/PreferencesStore.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"

namespace orvane {

// A user setting's key in the preferences domain and what it reads as while
// the domain holds no boolean for it.
struct UserSettingKey {
  std::string_view key;
  bool defaultValue = false;
};

// The application's three user settings, each one shared cell over the
// preferences store. Copies share the cells, so a feature that keeps a copy
// of a setting in its state, the tray and the settings window all see one
// value. The composition root makes them over the JSON preferences of the
// shared locations' domain (a separate domain in simulation); tests and
// previews over a fresh in-memory store.
struct UserSettings {
  // The custom-firmware section and lab are offered only while this is on.
  static constexpr UserSettingKey kExperimentalCustomFirmware{"experimentalCustomFirmware", false};
  // The main window opens at launch (unless started with --background).
  static constexpr UserSettingKey kShowMainWindowAtLaunch{"showMainWindowAtLaunch", true};
  // The tray shows the battery of the selected keyboard.
  static constexpr UserSettingKey kShowBatteryInMenuBar{"showBatteryInMenuBar", true};

  // Reads the three settings from `store` now.
  explicit UserSettings(std::shared_ptr<PreferencesStore> store);

  // Over a new, empty in-memory store: off, on, on.
  static UserSettings inMemory();

  SharedSetting experimentalCustomFirmware;
  SharedSetting showMainWindowAtLaunch;
  SharedSetting showBatteryInMenuBar;
};

}  // namespace orvane
