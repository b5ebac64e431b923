#pragma once

#include <string>
#include <string_view>

#include "OrvaneControl/ControlResult.hpp"

namespace orvane {

// The release numbers of this build of the application: the project's
// version and ORVANE_BUILD_NUMBER, the same numbers the tool reports.
struct AppVersion {
  std::string shortVersion;  // "1.2.1"; empty when the build names none
  std::string build;         // "5"; empty when the build names none

  // The numbers this build was configured with.
  static AppVersion current();

  // The version the control socket reports: both numbers, "?" for a
  // missing one, and the protocol version.
  ControlVersion controlVersion() const;
  // The version the settings window shows: "1.2.1 (5)", "?" for a missing
  // number.
  std::string text() const;

  friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

}  // namespace orvane
