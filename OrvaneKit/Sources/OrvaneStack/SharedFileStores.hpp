#pragma once

#include <chrono>
#include <memory>

#include "OrvaneAdapters/System/FileAutomationActivityStore.hpp"
#include "OrvaneAdapters/System/FileDeviceLock.hpp"
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"
#include "OrvaneAdapters/System/InotifySignal.hpp"
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// The files through which the application and the tool share their keyboards
// and their automation state, at the shared locations: the device locks, the
// cross-process signals, the presets, the automation switches in the
// preferences domain and the activity file. Building them touches nothing on
// disk; each file is made when it is first written.
struct SharedFileStores {
  std::shared_ptr<FileDeviceLock> lock;
  std::shared_ptr<InotifySignal> signals;
  std::shared_ptr<FileProfilePresetStore> presets;
  std::shared_ptr<SharedAutomationPreferences> automationPreferences;
  std::shared_ptr<FileAutomationActivityStore> activity;

  // How long a device lock waits for another program's session.
  static constexpr std::chrono::seconds kLockWait{20};

  // The stores of `locations`; the signal and preference directories come
  // from `environment` (UserDirectories).
  static SharedFileStores at(const SharedLocations& locations,
                             const EnvironmentVariables& environment,
                             const Diagnostics& diagnostics);
};

}  // namespace orvane
