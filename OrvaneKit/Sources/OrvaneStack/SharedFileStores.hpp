#pragma once

#include <chrono>
#include <memory>

#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Automation/AutomationActivityStore.hpp"
#include "OrvaneCore/Automation/AutomationPreferencesPort.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"

namespace orvane {

// The stores through which the application and the tool share their
// keyboards and their automation state, at the shared locations: the device
// locks, the cross-process signals, the presets, the automation switches in
// the preferences domain and the activity file. Building them makes nothing
// on disk, each file is made when it is first written; the preset store
// removes what saves of dead processes left in its directory.
//
// A simulation without a configured data directory has a data directory of
// its process's own, which no other process ever finds: its locks, signals
// and activity stay in memory, so that nothing of them is left in the
// temporary directory.
struct SharedFileStores {
  std::shared_ptr<DeviceLockPort> lock{};
  std::shared_ptr<CrossProcessSignalPort> signals{};
  std::shared_ptr<ProfilePresetStore> presets{};
  std::shared_ptr<AutomationPreferencesPort> automationPreferences{};
  std::shared_ptr<AutomationActivityStore> activity{};

  // How long a device lock waits for another program's session.
  static constexpr std::chrono::seconds kLockWait{20};

  // The stores of `locations`; the signal and preference directories come
  // from `environment` (UserDirectories).
  static SharedFileStores at(const SharedLocations& locations,
                             const EnvironmentVariables& environment,
                             const Diagnostics& diagnostics);
};

}  // namespace orvane
