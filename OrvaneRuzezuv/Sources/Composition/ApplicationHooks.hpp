#pragma once

#include <functional>

#include "Composition/DiagnosticsComposition.hpp"

namespace orvane {

// What the live dependency clients need of the desktop around them, which
// the shell supplies (the windows, dialogs and the session bus are its):
// every hook may be empty, and an empty hook does nothing.
struct ApplicationHooks {
  // Asks where a diagnostic archive is to be saved (a dialog, opened with
  // open()); without it nothing is ever saved.
  ArchiveDestinationChooser chooseArchiveDestination{};
  // KeyTestClient::suppressAppKeyEvents: keeps key presses from the
  // application's windows until the calling task's stop token is requested,
  // then returns. Without it the call waits for the stop alone.
  std::function<void()> suppressAppKeyEvents{};
  // KeyTestClient::openAccessSettings: shows the guidance that grants access
  // to the keyboards (the udev rule), also in simulation.
  std::function<void()> openAccessSettings{};
  // Called after every save, delete and import through the preset client,
  // whether it succeeded or failed, outside simulation: the presets that the
  // shortcut actions offer may have changed.
  std::function<void()> presetsChanged{};
};

}  // namespace orvane
