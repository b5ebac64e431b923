#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"
#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/KeyboardSection.hpp"

namespace orvane {

struct Dependencies;

// The page of the keyboard the main window shows: its five sections (the
// overview, lighting and profiles, the key tester, the official firmware
// update and the custom-firmware lab), which of them the page offers and
// shows, and whether a write to the keyboard is under way.
//
// The root builds one State for the shown keyboard, sends KeyboardUpdated
// with the keyboard's every new summary (none once it has gone), which the
// page hands to all five sections in their order, and keeps the page on its
// keyboard while isBusy(). The page does no device work of its own: every
// effect belongs to a section. The main window chooses a section with a
// binding of `section`; the overview asks for one through its delegate.
class KeyboardFeature {
 public:
  using Section = KeyboardSection;

  struct State {
    // A page that reads the custom-firmware switch as off and shares it with
    // nobody: for previews and tests.
    explicit State(KeyboardSummary keyboard);
    // A page that follows the application's switch
    // (userSettings.experimentalCustomFirmware).
    State(KeyboardSummary keyboard, SharedSetting customFirmwareEnabled);

    // The last summary received; kept when the keyboard goes away.
    KeyboardSummary keyboard;
    bool isConnected = true;
    // The section chosen last; it may name one that is not offered now.
    Section section = Section::info;
    DeviceInfoFeature::State info;
    ConfigurationFeature::State configuration;
    KeyTestFeature::State keyTest;
    FirmwareFeature::State firmware;
    CustomFirmwareFeature::State customFirmware;
    // The user setting "experimentalCustomFirmware", shared with the settings
    // window; the page only reads it.
    SharedSetting customFirmwareEnabled;

    // An official or custom flash runs (verifying, flashing, waiting for the
    // reboot; preparing too for the custom one), or the configuration editor
    // saves a profile or activates one. Loads and downloads never count.
    bool isBusy() const;
    // Every section in order; the custom-firmware section only while the
    // switch is on or one of its writes is under way.
    std::vector<Section> availableSections() const;
    // `section` when it is offered, else the overview.
    Section visibleSection() const;

    friend bool operator==(const State&, const State&) = default;
  };

  // From the root: the keyboard's new summary, or none once it has gone.
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> keyboard;
  };
  struct Info {
    DeviceInfoFeature::Action action;
  };
  struct Configuration {
    ConfigurationFeature::Action action;
  };
  struct KeyTest {
    KeyTestFeature::Action action;
  };
  struct Firmware {
    FirmwareFeature::Action action;
  };
  struct CustomFirmware {
    CustomFirmwareFeature::Action action;
  };

  using Action = std::variant<BindingAction<State>, KeyboardUpdated, Info, Configuration, KeyTest,
                              Firmware, CustomFirmware>;

  explicit KeyboardFeature(std::shared_ptr<const Dependencies> dependencies);

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  static E keyboardUpdated(State& state, const KeyboardUpdated& updated);

  DeviceInfoFeature info_;
  ConfigurationFeature configuration_;
  KeyTestFeature keyTest_;
  FirmwareFeature firmware_;
  CustomFirmwareFeature customFirmware_;
};

}  // namespace orvane
