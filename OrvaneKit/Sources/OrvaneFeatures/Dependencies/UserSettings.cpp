/*
 * Builds the application's three user settings as cells over one shared preferences store, each
 * reading its key once at construction and falling back to its default when the store holds no
 * boolean.
 */
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"

#include <string>
#include <utility>

#include "OrvaneFeatures/Dependencies/InMemoryPreferencesStore.hpp"

namespace orvane {
namespace {

// Each call makes a new cell, so two UserSettings built over one store do not share cells.
SharedSetting bound(const std::shared_ptr<PreferencesStore>& store, UserSettingKey key) {
  return SharedSetting(store, std::string(key.key), key.defaultValue);
}

}  // namespace

UserSettings::UserSettings(std::shared_ptr<PreferencesStore> store)
    : experimentalCustomFirmware(bound(store, kExperimentalCustomFirmware)),
      showMainWindowAtLaunch(bound(store, kShowMainWindowAtLaunch)),
      showBatteryInMenuBar(bound(store, kShowBatteryInMenuBar)) {}

UserSettings UserSettings::inMemory() {
  return UserSettings(std::make_shared<InMemoryPreferencesStore>());
}

}  // namespace orvane
