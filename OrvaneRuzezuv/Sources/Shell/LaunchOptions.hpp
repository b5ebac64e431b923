#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvaneFeatures/Dependencies/PreferencesStore.hpp"

namespace orvane {

// What the program's own arguments ask of a launch. Read from the arguments
// as the process got them (argument zero included), before the toolkit takes
// out those it knows.
struct LaunchOptions {
  // "--background" given exactly, as a whole argument: started by the login
  // item or by the tool, so no window opens at launch.
  bool background = false;
  // "--action <name>": run the app shortcut of that name (what the desktop
  // file's actions start), in the running instance when there is one.
  std::optional<std::string> action;

  static LaunchOptions parse(const std::vector<std::string>& arguments);

  // Whether the main window opens at launch when a tray is there to reach
  // it later: in simulation, unless started in the background (or for an
  // action); otherwise never in the background (nor for an action), else
  // the user setting "showMainWindowAtLaunch"
  // as stored in `preferences` (true when it is missing or not a boolean).
  bool showsMainWindowAtLaunch(bool simulating, const PreferencesStore& preferences) const;

  // The same with the tray's presence: without a tray nothing else would
  // show that the application runs, so the main window opens regardless.
  bool showsMainWindow(bool simulating, const PreferencesStore& preferences,
                       bool trayAvailable) const {
    return !trayAvailable || showsMainWindowAtLaunch(simulating, preferences);
  }

  friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

}  // namespace orvane
