#include "OrvaneStack/SharedFileStores.hpp"

#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneControl/UserDirectories.hpp"

namespace orvane {

SharedFileStores SharedFileStores::at(const SharedLocations& locations,
                                      const EnvironmentVariables& environment,
                                      const Diagnostics& diagnostics) {
  return SharedFileStores{
      .lock = std::make_shared<FileDeviceLock>(locations.locksDirectory(), kLockWait),
      .signals = std::make_shared<InotifySignal>(UserDirectories::signals(locations, environment),
                                                 locations.signalNamespace()),
      .presets =
          std::make_shared<FileProfilePresetStore>(locations.presetsDirectory(), diagnostics),
      .automationPreferences = std::make_shared<SharedAutomationPreferences>(JsonFilePreferences(
          UserDirectories::preferences(environment), locations.preferencesDomain())),
      .activity = std::make_shared<FileAutomationActivityStore>(locations.activityFile()),
  };
}

}  // namespace orvane
