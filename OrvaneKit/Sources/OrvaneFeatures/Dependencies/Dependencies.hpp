#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Dependencies/AppUpdateClient.hpp"
#include "OrvaneFeatures/Dependencies/AutomationEntriesClient.hpp"
#include "OrvaneFeatures/Dependencies/ConfigurationChangeClient.hpp"
#include "OrvaneFeatures/Dependencies/ConfigurationClient.hpp"
#include "OrvaneFeatures/Dependencies/CustomFirmwareClient.hpp"
#include "OrvaneFeatures/Dependencies/DiagnosticsClient.hpp"
#include "OrvaneFeatures/Dependencies/FirmwareClient.hpp"
#include "OrvaneFeatures/Dependencies/KeyTestClient.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvaneFeatures/Dependencies/LoginItemClient.hpp"
#include "OrvaneFeatures/Dependencies/PresetClient.hpp"
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"
#include "OrvaneFeatures/Support/Clock.hpp"

namespace orvane {

// Everything the features reach outside themselves, one member per client:
// the only way from a feature to a keyboard, a file, the clock or the
// system. A store holds one as shared_ptr<const Dependencies>; a feature
// copies the members it calls into each effect when the effect starts.
//
// Built without arguments (or by testValue()) every client is its test
// value, time and identifiers are unimplemented and the user settings are
// over a fresh in-memory store; a test replaces what it expects to be
// called, a whole client or a single member. The application's composition
// root replaces every member with its live value before the first feature
// runs: the diagnostics port first, then the diagnostics client, then the
// user settings' store, then the clients.
struct Dependencies {
  // Where waits and time differences come from.
  std::shared_ptr<const Clock> clock = unimplementedClock();
  // The current date, in the whole seconds that stored dates keep.
  std::function<std::chrono::sys_seconds()> now = unimplementedReturning("Dependencies", "now");
  // A new identifier.
  std::function<UUID()> uuid = unimplementedReturning("Dependencies", "uuid");
  // Where the features' own diagnostics events go; inert in tests and
  // previews.
  Diagnostics diagnostics = Diagnostics::disabled();
  // experimentalCustomFirmware, showMainWindowAtLaunch, showBatteryInMenuBar.
  UserSettings userSettings = UserSettings::inMemory();

  AppUpdateClient appUpdateClient = AppUpdateClient::testValue();
  LoginItemClient loginItemClient = LoginItemClient::testValue();
  KeyboardClient keyboardClient = KeyboardClient::testValue();
  ConfigurationClient configurationClient = ConfigurationClient::testValue();
  PresetClient presetClient = PresetClient::testValue();
  ConfigurationChangeClient configurationChangeClient = ConfigurationChangeClient::testValue();
  AutomationEntriesClient automationEntriesClient = AutomationEntriesClient::testValue();
  KeyTestClient keyTestClient = KeyTestClient::testValue();
  FirmwareClient firmwareClient = FirmwareClient::testValue();
  CustomFirmwareClient customFirmwareClient = CustomFirmwareClient::testValue();
  DiagnosticsClient diagnosticsClient = DiagnosticsClient::testValue();

  static Dependencies testValue() { return {}; }
  // Every client's preview value, the real clock, date and identifiers, and
  // fresh in-memory settings: touches no keyboard, file or runtime.
  static Dependencies previewValue();

  // A clock whose reading and sleeping report
  // "Unimplemented: 'Clock.now'" / "Unimplemented: 'Clock.sleep'"; its
  // reading gives the clock's zero and its sleep throws UnimplementedError.
  static std::shared_ptr<const Clock> unimplementedClock();
};

}  // namespace orvane
