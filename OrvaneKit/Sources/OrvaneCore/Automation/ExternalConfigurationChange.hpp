#pragma once

#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"

namespace orvane {

// A configuration change made to one keyboard through an automation entry
// point, or read back after another process changed it: the element of the
// configuration change feed.
struct ExternalConfigurationChange {
  KeyboardID keyboardID;
  ConfigurationChange change;

  friend bool operator==(const ExternalConfigurationChange&,
                         const ExternalConfigurationChange&) = default;
};

}  // namespace orvane
