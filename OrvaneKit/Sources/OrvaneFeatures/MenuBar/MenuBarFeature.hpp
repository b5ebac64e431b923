#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarPresentation.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/FollowedConfiguration.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

// Included where the feature is built, not here: the views that include
// this header need none of the clients.
struct Dependencies;

// The tray icon and its panel: the connected keyboards and the selected one,
// its last vendor read (refreshed every 60 s for the life of the
// application, so that the tray's battery stays current), and the quick
// changes made in the panel.
//
// Quick changes are queued as requests and shown at once over the last read
// (displayedConfiguration); each is written through the configuration client
// and taken back in by sequence number, so that results arriving in any
// order leave the newest confirmed write on screen. The read follows the
// changes made elsewhere by the rule of FollowedConfiguration; the queued
// changes laid over it count as a change of what is shown, so that a read
// under way does not bring back what they replace.
//
// The root keeps one State for the life of the application, sends Task once
// from its start-up, KeyboardsUpdated with every keyboard list and
// ConfigurationSynchronized with every change made elsewhere, and listens to
// Delegate.
class MenuBarFeature {
 public:
  static constexpr std::chrono::seconds kPollInterval{60};

  // What the tray icon shows.
  struct Label {
    bool isConnected = false;  // a keyboard is selected
    // "85%"; none without a battery reading. Kept when the tray hides it.
    std::optional<std::string> batteryText;
    // The battery text, or "未连接", "有线" or "—".
    std::string accessibilityValue = "未连接";

    friend bool operator==(const Label&, const Label&) = default;
  };

  // One queued quick change.
  struct Request {
    UUID id;
    KeyboardID keyboardID;  // the keyboard selected when it was queued
    ConfigurationIntent intent;
    std::uint64_t sequence = 0;

    // Whether the request survives a new keyboard list: its keyboard is in
    // both lists, still has a vendor interface, and was not enumerated again
    // with other vendor interfaces.
    bool isStillValid(const std::vector<KeyboardSummary>& keyboards,
                      const std::vector<KeyboardSummary>& previous) const;

    friend bool operator==(const Request&, const Request&) = default;
  };

  struct State {
    std::vector<KeyboardSummary> keyboards;
    // The keyboard picked in the panel; see selectedKeyboard().
    std::optional<KeyboardID> selectedID;
    // The selected keyboard's last vendor read.
    FollowedConfiguration<VendorSnapshot> snapshot;
    std::optional<KeyboardID> snapshotID;  // the keyboard `snapshot` belongs to
    std::vector<Request> requests;         // oldest first
    std::uint64_t requestSequence = 0;
    // Per keyboard, the sequence of the request whose write it last confirmed.
    std::unordered_map<KeyboardID, std::uint64_t> confirmedSequence;
    std::vector<ProfilePreset> presets;
    std::optional<std::string> errorMessage;
    std::optional<std::chrono::sys_seconds> lastUpdated;  // of the last successful read
    // The user setting "showBatteryInMenuBar", shared with the settings window.
    SharedSetting showsBatteryInLabel;
    Label label;

    // With a setting of its own that reads true: for previews and tests.
    State();
    // Bound to the application's setting (userSettings.showBatteryInMenuBar).
    explicit State(SharedSetting showsBatteryInLabel);

    // The keyboard of selectedID, else the first keyboard; null without any.
    const KeyboardSummary* selectedKeyboard() const;
    const KeyboardModel* selectedModel() const;
    // The loaded snapshot, when it belongs to the selected keyboard.
    const VendorSnapshot* currentSnapshot() const;
    // The current snapshot's configuration with the selected keyboard's
    // unconfirmed requests applied in queue order.
    std::optional<KeyboardConfiguration> displayedConfiguration() const;
    std::optional<ProfileSettings> displayedSettings() const;
    // Queued requests of the selected keyboard, confirmed or not.
    int pendingRequestCount() const;
    bool isApplying() const { return pendingRequestCount() != 0; }
    bool canConfigure() const;
    // The error is the missing access to the keyboards' input.
    bool needsInputMonitoring() const;
    Label computeLabel() const;

    // None without a selected keyboard.
    std::optional<MenuBarStatusPresentation> statusPresentation() const;
    // None without a selected keyboard, a catalog model or a displayed
    // configuration.
    std::optional<MenuBarLightingPresentation> lightingPresentation() const;
    // "配置 2 · 呼吸 · 亮度 中", "配置 1 · 无背光".
    std::string lightingSummary(const ProfileConfig& block) const;

    friend bool operator==(const State&, const State&) = default;
  };

  // From the root.
  struct KeyboardsUpdated {
    std::vector<KeyboardSummary> keyboards;
  };
  struct SelectKeyboard {
    KeyboardID id;
  };
  struct SnapshotLoaded {
    KeyboardID id;
    Result<VendorSnapshot> result;
    std::optional<std::uint64_t> revision;
    std::optional<std::uint64_t> generation;
  };
  struct PresetsLoaded {
    Result<std::vector<ProfilePreset>> result;
  };
  struct ActivateProfile {
    int index = 0;
  };
  struct SetEffect {
    std::uint8_t code = 0;
  };
  struct SetBrightness {
    std::int64_t value = 0;
  };
  struct SetSpeed {
    std::int64_t value = 0;
  };
  struct SetColor {
    LEDColor color;
  };
  struct ApplyPreset {
    UUID id;
  };
  struct IntentFinished {
    UUID id;
    KeyboardID keyboardID;
    Result<KeyboardConfiguration> result;
  };
  // From the root: a change saved in the configuration editor or seen on the
  // configuration change feed.
  using ConfigurationSynchronized = orvane::ConfigurationSynchronized;

  // For the root: a quick change was written to that keyboard.
  struct ConfigurationChanged {
    KeyboardID id;
    ConfigurationChange change;
    friend bool operator==(const ConfigurationChanged&, const ConfigurationChanged&) = default;
  };
  using DelegateAction = std::variant<ConfigurationChanged>;
  struct Delegate {
    DelegateAction action;
  };

  // From the root's start-up: starts the 60-second poll.
  struct Task {};
  struct Tick {};
  // The panel was shown.
  struct PanelAppeared {};
  struct Refresh {};
  struct SetRandomColor {};
  struct OpenInputMonitoringTapped {};

  using Action =
      std::variant<KeyboardsUpdated, SelectKeyboard, SnapshotLoaded, PresetsLoaded, ActivateProfile,
                   SetEffect, SetBrightness, SetSpeed, SetColor, ApplyPreset, IntentFinished,
                   ConfigurationSynchronized, Delegate, Task, Tick, PanelAppeared, Refresh,
                   SetRandomColor, OpenInputMonitoringTapped>;

  enum class CancelID { poll, refresh };

  explicit MenuBarFeature(std::shared_ptr<const Dependencies> dependencies);

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);

  E startPoll() const;
  E panelAppeared() const;
  E refresh(State& state) const;
  E snapshotLoaded(State& state, const SnapshotLoaded& loaded) const;
  E keyboardsUpdated(State& state, const KeyboardsUpdated& update) const;
  E selectKeyboard(State& state, const KeyboardID& id) const;
  E configurationSynchronized(State& state, const ConfigurationSynchronized& change) const;

  // A lighting change of the active profile, built from the shown settings.
  template <class MakePatch>
  E changeLighting(State& state, MakePatch makePatch) const;
  E applyPreset(State& state, const UUID& id) const;
  E activateProfile(State& state, int index) const;
  E enqueue(State& state, ConfigurationIntent intent) const;
  E intentFinished(State& state, const IntentFinished& finished) const;

  static void resetSnapshot(State& state);
  // Records one diagnostics event under the menu-bar origin.
  E resultEvent(DiagnosticOperation operation, DiagnosticOutcome outcome) const;

  std::shared_ptr<const Dependencies> dependencies_;
};

// A summary of the state for test reports.
void to_json(Json& json, const MenuBarFeature::State& state);

}  // namespace orvane
