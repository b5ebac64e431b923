#pragma once

// What the adapters that keep files share beyond the POSIX support
// (OrvanePosix): their storage error, the automation setup's file error, and
// folder listings that fail with the storage error.

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

// Throws OrvaneError::storage with the system's text for `error`.
[[noreturn]] void throwStorageError(int error);

// Throws AutomationSetupError::io with the system's text for `error`: the
// tool's link and the AI clients' configurations fail with it.
[[noreturn]] void throwAutomationSetupIoError(int error);

// The names of the folder's entries, hidden ones included, in the order the
// system lists them. An empty list when the folder does not exist; any other
// failure throws OrvaneError::storage.
std::vector<std::string> directoryEntryNames(const std::filesystem::path& directory);

}  // namespace orvane
