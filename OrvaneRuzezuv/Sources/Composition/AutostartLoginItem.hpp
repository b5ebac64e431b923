#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "OrvaneControl/SharedLocations.hpp"

namespace orvane {

// Starting the application at login, the desktop's way: an XDG autostart
// entry named after the application's identifier
// ("com.orvane.OrvaneRuzezuv.desktop") in the user's autostart folder, which
// starts the application's executable with --background. The entry is the
// only record: nothing is kept besides it, and what the desktop's own
// settings change in it counts.
//
// A plain value holding its two paths; every call looks at the file afresh.
class AutostartLoginItem {
 public:
  // The largest entry file isEnabled reads.
  static constexpr std::size_t kFileLimit = 64 * 1024;

  AutostartLoginItem(std::filesystem::path directory, std::filesystem::path executable);

  // The user's autostart folder: "autostart" in the configuration directory
  // ($XDG_CONFIG_HOME, ~/.config by default).
  static std::filesystem::path autostartDirectory(const EnvironmentVariables& environment);

  // Whether the entry is there and not switched off (Hidden=true or
  // X-GNOME-Autostart-enabled=false in its [Desktop Entry] group). An entry
  // that cannot be read counts as absent; never throws.
  bool isEnabled() const;
  // True: writes the entry for the executable, atomically, creating the
  // folder when it is missing. False: removes the entry; none there is no
  // error. Throws OrvaneError::storage with the system's reason, or (before
  // anything is written) for an executable path that an entry cannot name.
  void setEnabled(bool enabled) const;

  std::filesystem::path file() const;
  const std::filesystem::path& executable() const { return executable_; }

  // The entry that starts `executable` with --background.
  static std::string desktopEntry(const std::filesystem::path& executable);
  // `argument` as one argument of an entry's Exec value: in double quotes
  // when it holds a blank or another character the Exec rules reserve, with
  // `"`, `` ` ``, `$` and `\` escaped inside the quotes; every `%` doubled
  // (not a field code); then written as a string value (`\` as `\\`, line
  // breaks and tabs as `\n`, `\r`, `\t`). Throws std::invalid_argument for
  // text that is not UTF-8 or holds another control character, which an
  // entry cannot carry.
  static std::string execArgument(std::string_view argument);

 private:
  std::filesystem::path directory_;
  std::filesystem::path executable_;
};

}  // namespace orvane
