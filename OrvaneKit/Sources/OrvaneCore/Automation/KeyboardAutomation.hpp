#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Automation/AutomationResult.hpp"
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/ExternalConfigurationChange.hpp"
#include "OrvaneCore/Automation/KeyboardStatusReport.hpp"
#include "OrvaneCore/Automation/SettingsRequest.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Protocol/KeyboardSightings.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The one service behind every automation entry point (shortcut actions, the
// control service of the application and of the tool's direct route). It
// lists keyboards, decides which keyboard a request means, reads status and
// battery, switches profiles, applies settings and presets, and announces
// each change it makes: first on the process's configuration change feed,
// then to other processes with the signal configurationChanged. Its relay
// turns other processes' signals into fresh reads published on the same feed.
//
// It does no device input or output itself: reads and writes go through the
// closures it is built with (the core services bundle binds them to the
// inspector, the configuration writer and the preset library). A plain value;
// copies share the feed, the ports, the sightings and the discovery state.
// Operations that wait observe the current task's stop token
// (TaskContext::current().stopToken).
class KeyboardAutomation {
 public:
  // The pacing of the first discovery after start-up.
  struct Timing {
    std::chrono::nanoseconds discoveryTimeout{0};
    std::chrono::nanoseconds settle{0};
    std::chrono::nanoseconds poll{0};

    // What both programs use: 3 s, 0.3 s, 0.1 s.
    static Timing standard();
    // No pacing: the first list is taken as it comes, for a simulated hub
    // that lists its keyboards at once (the tests' stand-in application).
    static Timing immediate();

    friend bool operator==(const Timing&, const Timing&) = default;
  };

  // Sleeps for the duration on the service's clock; throws CancellationError
  // when the stop token is requested before or while it sleeps.
  using Clock = std::function<void(std::chrono::nanoseconds, const std::stop_token&)>;

  // Which keyboards are under firmware update. Built from the process's
  // firmware activity (anything with isBusy(KeyboardID) and isAnyBusy());
  // the tool, which does no firmware work, has none.
  struct FirmwareActivityView {
    std::function<bool(const KeyboardID&)> isBusy;
    std::function<bool()> isAnyBusy;

    template <class Activity>
    static FirmwareActivityView of(std::shared_ptr<Activity> activity) {
      return {[activity](const KeyboardID& keyboard) { return activity->isBusy(keyboard); },
              [activity] { return activity->isAnyBusy(); }};
    }
  };

  using Snapshot = std::function<VendorSnapshot(const KeyboardSummary&)>;
  using ReadBattery = std::function<BatteryStatus(const KeyboardSummary&)>;
  using Read = std::function<KeyboardConfiguration(const KeyboardSummary&)>;
  using Apply =
      std::function<KeyboardConfiguration(const ConfigurationIntent&, const KeyboardSummary&)>;
  using LoadPresets = std::function<std::vector<ProfilePreset>()>;

  // The keyboard and its model's lighting effects.
  struct Effects {
    KeyboardSummary keyboard;
    std::vector<LightingEffect> effects;

    friend bool operator==(const Effects&, const Effects&) = default;
  };

  // A sleep on the continuous clock (counting through suspend).
  static Clock continuousClock();

  KeyboardAutomation(std::shared_ptr<KeyboardDiscoveryPort> discovery, Snapshot snapshot,
                     ReadBattery readBattery, Read read, Apply apply, LoadPresets loadPresets,
                     std::shared_ptr<ConfigurationChangeFeed> feed,
                     std::shared_ptr<CrossProcessSignalPort> signals,
                     std::optional<FirmwareActivityView> activity,
                     std::shared_ptr<KeyboardSightings> sightings, Timing timing, Clock clock);

  // The connected keyboards whose model the catalog knows, in discovery
  // order, recorded as sighted. The first call paces discovery (below).
  // Fails only with CancellationError.
  std::vector<KeyboardSummary> keyboards() const;

  // The keyboard a request means. Without an identifier: the only keyboard,
  // else the only one with its vendor interface; AutomationError noKeyboard,
  // firmwareUpdateInProgress (none listed while one is updated) or
  // ambiguousKeyboard otherwise. With one: that keyboard; when it is not
  // listed, firmwareUpdateInProgress if it is being updated,
  // OrvaneError::deviceNotFound if it was sighted earlier in this process,
  // else the single listed keyboard of its model (re-enumerated elsewhere).
  KeyboardSummary keyboard(const std::optional<KeyboardID>& id) const;

  // The keyboard, its model and one vendor read (none without a vendor interface).
  KeyboardStatusReport status(const std::optional<KeyboardID>& keyboard) const;
  BatteryStatus battery(const std::optional<KeyboardID>& keyboard) const;
  Effects effects(const std::optional<KeyboardID>& keyboard) const;
  std::vector<ProfilePreset> presets() const;
  // A subscription to the process's configuration change feed.
  AsyncStream<ExternalConfigurationChange> changes() const;

  // Makes the 0-based profile active.
  AutomationResult activateProfile(std::int64_t profile,
                                   const std::optional<KeyboardID>& keyboard) const;
  // Applies the request to the profile (the active one when absent).
  AutomationResult applySettings(const SettingsRequest& request,
                                 const std::optional<std::int64_t>& profile,
                                 const std::optional<KeyboardID>& keyboard) const;
  // Applies a saved preset to the profile (the active one when absent).
  AutomationResult applyPreset(const UUID& preset, const std::optional<std::int64_t>& profile,
                               const std::optional<KeyboardID>& keyboard) const;

  // Re-reads and publishes the configuration of every connected keyboard
  // with its vendor interface that is not being updated, each time another
  // process signals configurationChanged. Runs until the observation ends or
  // the task is stopped; never fails and posts nothing.
  void relayExternalChanges() const;

  // The patch a request asks for on `model`; AutomationError nothingToChange,
  // fieldUnsupported, unknownEffect or valueOutOfRange at the first failing
  // check.
  static ProfilePatch validate(const SettingsRequest& request, const KeyboardModel& model);

 private:
  struct DiscoveryState {
    std::mutex mutex;
    bool settled = false;
  };

  std::vector<KeyboardSummary> discoverKeyboards() const;
  KeyboardModel modelOf(const KeyboardSummary& keyboard) const;
  void ensureNotUpdating(const KeyboardSummary& keyboard) const;
  static void requireVendorInterface(const KeyboardSummary& keyboard, const KeyboardModel& model);
  AutomationResult write(const ProfilePatch& patch, const std::optional<std::int64_t>& profile,
                         const KeyboardSummary& keyboard, const KeyboardModel& model) const;
  AutomationResult commit(const ConfigurationIntent& intent, const KeyboardSummary& keyboard,
                          const KeyboardModel& model, std::optional<std::int64_t> profile) const;

  std::shared_ptr<KeyboardDiscoveryPort> discovery_;
  Snapshot snapshot_;
  ReadBattery readBattery_;
  Read read_;
  Apply apply_;
  LoadPresets loadPresets_;
  std::shared_ptr<ConfigurationChangeFeed> feed_;
  std::shared_ptr<CrossProcessSignalPort> signals_;
  std::optional<FirmwareActivityView> activity_;
  std::shared_ptr<KeyboardSightings> sightings_;
  Timing timing_;
  Clock clock_;
  std::shared_ptr<DiscoveryState> discoveryState_;
};

}  // namespace orvane
