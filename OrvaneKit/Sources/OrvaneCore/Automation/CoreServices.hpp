#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurationWriter.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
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
  // The reads keyboard automation makes: one full vendor read, the battery,
  // the configuration, each over the bundle's exclusive provider.
  struct KeyboardReads {
    KeyboardAutomation::Snapshot snapshot;
    KeyboardAutomation::ReadBattery battery;
    KeyboardAutomation::Read configuration;
  };

  // Builds the gate, the exclusive provider over `channels` and `lock`, the
  // configurator and the writer. Starts nothing.
  CoreServices(std::shared_ptr<KeyboardDiscoveryPort> discovery,
               std::shared_ptr<ReportChannelProvider> channels,
               std::shared_ptr<DeviceLockPort> lock, Diagnostics diagnostics);

  const KeyboardConfigurator& configurator() const { return configurator_; }
  const std::shared_ptr<KeyboardConfigurationWriter>& writer() const { return writer_; }
  const std::shared_ptr<KeyboardDiscoveryPort>& discovery() const { return discovery_; }
  const std::shared_ptr<KeyboardSightings>& sightings() const { return sightings_; }
  // The exclusive provider every service of the bundle opens channels through.
  const std::shared_ptr<ExclusiveChannelProvider>& channels() const { return channels_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

  // A new stream of the keyboard lists (newest one buffered) with a relay
  // thread of its own: each list from discovery is recorded in the
  // sightings, handed to the writer, then to the stream. The relay stops when
  // the stream ends or discovery's stream does.
  AsyncStream<std::vector<KeyboardSummary>> keyboardUpdates() const;

  // Keyboard automation over the bundle: its discovery and sightings, `reads`
  // for status, battery and configuration, the writer for every change and
  // the library's stored presets.
  KeyboardAutomation makeAutomation(
      KeyboardReads reads, PresetLibrary presets,
      std::optional<KeyboardAutomation::FirmwareActivityView> activity,
      std::shared_ptr<ConfigurationChangeFeed> feed,
      std::shared_ptr<CrossProcessSignalPort> signals, KeyboardAutomation::Timing timing,
      KeyboardAutomation::Clock clock) const;

  // Writes the patch to profile `index` through the writer and returns the
  // block read back; OrvaneError::writeNotApplied("配置档读回缺失") when the
  // configuration read back lacks it.
  ProfileConfig updateProfile(int index, const ProfilePatch& patch,
                              const KeyboardSummary& keyboard) const;

 private:
  std::shared_ptr<KeyboardSightings> sightings_;
  std::shared_ptr<ExclusiveChannelProvider> channels_;
  KeyboardConfigurator configurator_;
  std::shared_ptr<KeyboardConfigurationWriter> writer_;
  std::shared_ptr<KeyboardDiscoveryPort> discovery_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
