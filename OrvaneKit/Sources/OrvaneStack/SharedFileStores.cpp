/*
 * Builds the stores that the application and the tool share for one set of locations. Presets and
 * automation preferences are backed by files in every case. The lock, the signals and the activity
 * have two sets of adapters: in-process ones for a simulation with no configured data directory,
 * and file or inotify ones otherwise. The caller owns the returned shared pointers and can hand
 * them on as ports.
 */
#include "OrvaneStack/SharedFileStores.hpp"

#include "OrvaneAdapters/System/FileAutomationActivityStore.hpp"
#include "OrvaneAdapters/System/FileDeviceLock.hpp"
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"
#include "OrvaneAdapters/System/InotifySignal.hpp"
#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"
#include "OrvaneControl/UserDirectories.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"

namespace orvane {

SharedFileStores SharedFileStores::at(const SharedLocations& locations,
                                      const EnvironmentVariables& environment,
                                      const Diagnostics& diagnostics) {
  SharedFileStores stores{
      .presets =
          std::make_shared<FileProfilePresetStore>(locations.presetsDirectory(), diagnostics),
      .automationPreferences = std::make_shared<SharedAutomationPreferences>(JsonFilePreferences(
          UserDirectories::preferences(environment), locations.preferencesDomain())),
  };
  // A simulation without a configured data directory gets a directory of its own that no other
  // process finds, so sharing through files would gain nothing and would only leave files behind.
  if (locations.isSimulating() && !locations.configuredDataDirectory) {
    stores.lock = std::make_shared<ProcessLocalDeviceLock>();
    stores.signals = std::make_shared<ProcessLocalSignals>();
    stores.activity = std::make_shared<InMemoryAutomationActivity>();
  } else {
    // A lock waits up to kLockWait (20 seconds) for another program's session before it gives up.
    stores.lock = std::make_shared<FileDeviceLock>(locations.locksDirectory(), kLockWait);
    // The signal directory comes from the environment, and the namespace keeps signals apart for
    // each set of locations.
    stores.signals = std::make_shared<InotifySignal>(
        UserDirectories::signals(locations, environment), locations.signalNamespace());
    stores.activity = std::make_shared<FileAutomationActivityStore>(locations.activityFile());
  }
  return stores;
}

}  // namespace orvane
