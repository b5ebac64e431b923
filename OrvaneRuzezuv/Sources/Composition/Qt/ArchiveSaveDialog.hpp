#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "Composition/ApplicationHooks.hpp"

namespace orvane {

// The save dialog of diagnostic archives ("保存诊断包"): proposes
// "ORVANE-诊断-<UTC date>.orvanediag.zip", offers ZIP archives only and
// opens in `directory` when one is given. It is made and opened with open()
// on the application's thread: window-modal over the visible top-level
// window named "diagnostics" (the diagnostics window), else over the active
// window, else on its own. Its objectName is "diagnostics.saveDialog".
//
// Called from a worker thread, never the application's: blocks until the
// user answers and gives the chosen file, or none when the user cancelled.
// A request of `stop` closes the dialog and gives none at once.
std::optional<std::filesystem::path> chooseArchiveDestinationWithDialog(
    const std::optional<std::filesystem::path>& directory, const std::stop_token& stop);

// The hooks of a Qt application: the save dialog above, and the key tester's
// suppression of the application's keys (AppKeyEventSuppression). The shell
// adds the access guidance and the notification of preset changes, and may
// replace the suppression in simulation, where typed keys go to the
// simulated keyboard.
ApplicationHooks qtApplicationHooks();

}  // namespace orvane
