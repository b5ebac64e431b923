#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"
#include "OrvaneFeatures/Configuration/ProfileEditor.hpp"
#include "OrvaneFeatures/Support/AlertState.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/FollowedConfiguration.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

// Declared only: the views include this header beside Qt's, whose "emit"
// keyword the diagnostics port behind the dependencies would not survive.
struct Dependencies;

// The lighting-and-profiles section of a keyboard's page: reads the
// keyboard's profiles, switches the active one, edits one profile's lighting
// and sleep settings in a draft, writes only the changed fields, and keeps,
// applies, imports, exports and deletes presets.
//
// The per-keyboard feature holds one State per keyboard (State(keyboard)),
// treats the keyboard as busy while State::isWriting(), and sends
// KeyboardUpdated; the app root sends ConfigurationSynchronized for changes
// made elsewhere and receives Delegate(ConfigurationChanged) after a write of
// this editor succeeded.
//
// One write and one activation run at a time. A save asked for while one runs
// waits as one queued patch whose fields accumulate; an activation asked for
// while one runs waits as one queued profile, the newest winning. Results of
// abandoned or superseded writes and activations carry the generation they
// were started with and are dropped by it; reads follow the rule of
// FollowedConfiguration.
class ConfigurationFeature {
 public:
  // The single message above the editor; a newer one replaces the older.
  struct Banner {
    std::string message;
    bool isError = false;
    friend bool operator==(const Banner&, const Banner&) = default;
  };

  // One change made in the lighting or power controls.
  struct Edit {
    struct Effect {
      std::uint8_t code = 0;
      friend bool operator==(const Effect&, const Effect&) = default;
    };
    struct Brightness {
      std::int64_t level = 0;
      friend bool operator==(const Brightness&, const Brightness&) = default;
    };
    struct Speed {
      std::int64_t level = 0;
      friend bool operator==(const Speed&, const Speed&) = default;
    };
    struct RandomColor {
      bool isOn = false;
      friend bool operator==(const RandomColor&, const RandomColor&) = default;
    };
    struct Color {
      LEDColor color;
      friend bool operator==(const Color&, const Color&) = default;
    };
    struct SleepSeconds {
      std::int64_t seconds = 0;
      friend bool operator==(const SleepSeconds&, const SleepSeconds&) = default;
    };
    struct DeepSleepMinutes {
      std::int64_t minutes = 0;
      friend bool operator==(const DeepSleepMinutes&, const DeepSleepMinutes&) = default;
    };
    using Case =
        std::variant<Effect, Brightness, Speed, RandomColor, Color, SleepSeconds, DeepSleepMinutes>;

    Case value;

    static Edit effect(std::uint8_t code) { return {Effect{code}}; }
    static Edit brightness(std::int64_t level) { return {Brightness{level}}; }
    static Edit speed(std::int64_t level) { return {Speed{level}}; }
    static Edit randomColor(bool isOn) { return {RandomColor{isOn}}; }
    static Edit color(LEDColor color) { return {Color{color}}; }
    static Edit sleepSeconds(std::int64_t seconds) { return {SleepSeconds{seconds}}; }
    static Edit deepSleepMinutes(std::int64_t minutes) { return {DeepSleepMinutes{minutes}}; }

    // Sets the one field the edit names (not clamped).
    void apply(ProfileSettings& settings) const;

    friend bool operator==(const Edit&, const Edit&) = default;
  };

  // What the alerts' buttons send.
  struct ConfirmDelete {
    UUID id;
    friend bool operator==(const ConfirmDelete&, const ConfirmDelete&) = default;
  };
  struct DiscardAndSelect {
    int profile = 0;
    friend bool operator==(const DiscardAndSelect&, const DiscardAndSelect&) = default;
  };
  using AlertAction = std::variant<ConfirmDelete, DiscardAndSelect>;

  // What the editor tells its parent: a write of this editor succeeded.
  struct ConfigurationChanged {
    KeyboardID keyboard;
    ConfigurationChange change;
    friend bool operator==(const ConfigurationChanged&, const ConfigurationChanged&) = default;
  };
  using DelegateAction = std::variant<ConfigurationChanged>;

  enum class CancelID { load, save, activate, presets };

  struct State {
    KeyboardSummary keyboard;
    bool isConnected = true;
    // The active profile and every profile block as last read or changed,
    // following the changes made elsewhere.
    FollowedConfiguration<KeyboardConfiguration> configuration;
    std::optional<int> selectedProfile;
    std::optional<ProfileEditor> editor;
    std::optional<int> activatingProfile;
    std::optional<int> queuedActivation;
    std::optional<ProfilePatch> savingPatch;
    std::optional<ProfilePatch> queuedSave;
    std::uint64_t saveGeneration = 0;
    std::uint64_t activationGeneration = 0;
    Loadable<std::vector<ProfilePreset>> presets;
    std::string presetName;
    std::optional<Banner> banner;
    bool isImporting = false;
    std::optional<ProfilePreset> exportingPreset;
    std::optional<AlertState<AlertAction>> alert;

    State() = default;
    explicit State(KeyboardSummary keyboard) : keyboard(std::move(keyboard)) {}

    // A write of the shown profile or an activation is in flight.
    bool isWriting() const;

    // Shows the stored settings of `profile`, dropping any draft; nothing
    // changes before the configuration is loaded or for a profile it lacks.
    void select(int profile);
    // Brings the selection and the editor in line with a newly loaded or
    // changed configuration, keeping the user's edits of the shown profile.
    void synchronizeEditor();

    // Derived values the presentations rest on.
    std::optional<int> effectiveActiveProfile() const;
    std::optional<ProfileConfig> selectedProfileConfig() const;
    bool hasEdits() const;
    bool canEdit() const;
    bool hasUnsavedChanges() const;

    // What the views show (ConfigurationPresentation.cpp).
    ProfileTabsPresentation profileTabsPresentation() const;
    std::optional<LightingPresentation> lightingPresentation() const;
    std::optional<PowerPresentation> powerPresentation() const;
    SaveBarPresentation saveBarPresentation() const;
    std::optional<DeviceDetailsPresentation> deviceDetailsPresentation() const;
    PresetLibraryPresentation presetLibraryPresentation() const;

    friend bool operator==(const State&, const State&) = default;
  };

  // The actions, one struct per case.
  struct Task {};
  struct Refresh {};
  using ConfigurationLoaded = FollowedConfiguration<KeyboardConfiguration>::Loaded;
  using ConfigurationSynchronized = orvane::ConfigurationSynchronized;
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> keyboard;  // none: the keyboard disappeared
  };
  struct SelectProfile {
    int profile = 0;
  };
  struct ActivateProfile {
    int profile = 0;
  };
  struct ActivationFinished {
    Result<KeyboardConfiguration> result;
    std::optional<std::uint64_t> generation;
  };
  struct SaveTapped {};
  struct DiscardTapped {};
  struct SaveFinished {
    Result<ProfileConfig> result;
    std::optional<std::uint64_t> generation;
  };
  struct PresetsLoaded {
    Result<std::vector<ProfilePreset>> result;
  };
  struct SavePresetTapped {};
  struct PresetSaved {
    Result<ProfilePreset> result;
  };
  struct LoadPresetTapped {
    UUID id;
  };
  struct DeletePresetTapped {
    UUID id;
  };
  struct PresetDeleted {
    Result<UUID> result;
  };
  struct ImportTapped {};
  struct ImportFileSelected {
    Result<std::filesystem::path> result;
  };
  struct PresetImported {
    Result<ProfilePreset> result;
  };
  struct ExportTapped {
    UUID id;
  };
  struct ExportFinished {
    Result<std::filesystem::path> result;
  };
  struct DismissBanner {};
  struct Alert {
    PresentationAction<AlertAction> action;
  };
  struct Delegate {
    DelegateAction action;
  };

  using Action =
      std::variant<BindingAction<State>, Task, Refresh, ConfigurationLoaded,
                   ConfigurationSynchronized, KeyboardUpdated, SelectProfile, ActivateProfile,
                   ActivationFinished, Edit, SaveTapped, DiscardTapped, SaveFinished, PresetsLoaded,
                   SavePresetTapped, PresetSaved, LoadPresetTapped, DeletePresetTapped,
                   PresetDeleted, ImportTapped, ImportFileSelected, PresetImported, ExportTapped,
                   ExportFinished, DismissBanner, Alert, Delegate>;

  explicit ConfigurationFeature(std::shared_ptr<const Dependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  Effect<Action> reduce(State& state, const Action& action);

  // The alerts the editor presents.
  static AlertState<AlertAction> deleteAlert(const ProfilePreset& preset);
  static AlertState<AlertAction> discardAlert(int profile);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);

  // Loading, synchronisation and activation
  E task(State& state);
  E refresh(State& state);
  E configurationLoaded(State& state, const ConfigurationLoaded& loaded);
  E configurationSynchronized(State& state, const ConfigurationSynchronized& synchronized);
  E keyboardUpdated(State& state, const KeyboardUpdated& updated);
  E selectProfile(State& state, const SelectProfile& select);
  E activateProfile(State& state, const ActivateProfile& activate);
  E activationFinished(State& state, const ActivationFinished& finished);
  E startActivation(State& state, int profile);
  E startQueuedActivation(State& state);

  // Editing and saving
  E saveTapped(State& state);
  E saveFinished(State& state, const SaveFinished& finished);
  E startSave(State& state, const ProfileFieldSet& extraFields);
  E startQueuedSave(State& state);
  E write(State& state, int profile, const ProfilePatch& patch);
  // Drops the draft and every running or queued write; cancels the running
  // one and reads the configuration again when a save was in flight.
  E discard(State& state);
  E alert(State& state, const Alert& presented);

  // Preset library
  E presetsLoaded(State& state, const PresetsLoaded& loaded);
  E savePreset(State& state);
  E presetSaved(State& state, const PresetSaved& saved);
  E loadPreset(State& state, const LoadPresetTapped& tapped);
  E deletePreset(State& state, const DeletePresetTapped& tapped);
  E presetDeleted(State& state, const PresetDeleted& deleted);
  E importFileSelected(State& state, const ImportFileSelected& selected);
  E presetImported(State& state, const PresetImported& imported);
  E exportTapped(State& state, const ExportTapped& tapped);
  E exportFinished(State& state, const ExportFinished& finished);

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
