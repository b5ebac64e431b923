#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/OwnedThreads.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurationWriter.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Protocol/KeyboardInspector.hpp"
#include "OrvaneCore/Protocol/KeyboardSightings.hpp"

namespace orvane {

// The one place where the keyboard services are wired together. Each program
// builds one bundle from the ports it chose and keeps it for its life. Every
// service reaches keyboards through the bundle's one exclusive channel
// provider, so reads, writes and firmware updates of one keyboard never
// overlap; the discovery lists reach the configuration writer and the
// sightings through the relay behind each keyboardUpdates() stream.
//
// Copies share the writer, the sightings, the gate and the ports.
class CoreServices {
 public:
  // Builds the sightings, the gate, the exclusive provider over `channels`
  // and `lock`, and over it the inspector, the configurator, the writer and
  // the firmware update service. Starts nothing.
  CoreServices(std::shared_ptr<KeyboardDiscoveryPort> discovery,
               std::shared_ptr<ReportChannelProvider> channels,
               std::shared_ptr<FirmwareCatalogPort> catalog,
               std::shared_ptr<FirmwareDownloadPort> downloader, FirmwareFlasher::Timeouts timeouts,
               std::shared_ptr<DeviceLockPort> lock, Diagnostics diagnostics,
               FirmwareUpdateService::Clock clock);

  const KeyboardInspector& inspector() const { return inspector_; }
  const KeyboardConfigurator& configurator() const { return configurator_; }
  const std::shared_ptr<KeyboardConfigurationWriter>& writer() const { return writer_; }
  const FirmwareUpdateService& firmware() const { return firmware_; }
  const std::shared_ptr<KeyboardDiscoveryPort>& discovery() const { return discovery_; }
  const std::shared_ptr<KeyboardSightings>& sightings() const { return sightings_; }
  // The exclusive provider every service of the bundle opens channels through.
  const std::shared_ptr<ExclusiveChannelProvider>& channels() const { return channels_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

  // A new stream of the keyboard lists (newest one buffered) with a relay
  // thread of its own: each list from discovery is recorded in the
  // sightings, handed to the writer, then to the stream. The relay stops when
  // the stream ends or discovery's stream does; the last copy of the bundle
  // stops and joins the relays still running.
  AsyncStream<std::vector<KeyboardSummary>> keyboardUpdates() const;

  // Keyboard automation over the bundle: its discovery and sightings, the
  // inspector's reads, the writer for every change and the library's stored
  // presets. The tool, which does no firmware work, passes no activity.
  KeyboardAutomation makeAutomation(PresetLibrary presets,
                                    std::shared_ptr<const FirmwareActivity> activity,
                                    std::shared_ptr<ConfigurationChangeFeed> feed,
                                    std::shared_ptr<CrossProcessSignalPort> signals,
                                    KeyboardAutomation::Timing timing,
                                    KeyboardAutomation::Clock clock) const;

  // Writes the patch to profile `index` through the writer and returns the
  // block read back; OrvaneError::writeNotApplied("配置档读回缺失") when the
  // configuration read back lacks it.
  ProfileConfig updateProfile(int index, const ProfilePatch& patch,
                              const KeyboardSummary& keyboard) const;

 private:
  std::shared_ptr<KeyboardSightings> sightings_;
  std::shared_ptr<ExclusiveChannelProvider> channels_;
  KeyboardInspector inspector_;
  KeyboardConfigurator configurator_;
  std::shared_ptr<KeyboardConfigurationWriter> writer_;
  FirmwareUpdateService firmware_;
  std::shared_ptr<KeyboardDiscoveryPort> discovery_;
  Diagnostics diagnostics_;
  // Shared by the copies: the last one stops and joins the relays.
  std::shared_ptr<OwnedThreads> relays_;
};

}  // namespace orvane
