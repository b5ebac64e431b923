#include "OrvaneFeatures/App/KeyboardFeature.hpp"

#include <utility>

#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"

namespace orvane {

KeyboardFeature::State::State(KeyboardSummary summary)
    : State(std::move(summary), SharedSetting()) {}

KeyboardFeature::State::State(KeyboardSummary summary, SharedSetting customFirmwareSetting)
    : keyboard(std::move(summary)),
      info(keyboard),
      configuration(keyboard),
      keyTest(keyboard),
      firmware(keyboard),
      customFirmware(keyboard),
      customFirmwareEnabled(std::move(customFirmwareSetting)) {}

bool KeyboardFeature::State::isBusy() const {
  return firmware.isBusy() || customFirmware.phase.isActive() || configuration.isWriting();
}

std::vector<KeyboardFeature::Section> KeyboardFeature::State::availableSections() const {
  // An install that runs keeps its section on screen even with the switch
  // turned off meanwhile: its progress and outcome must stay visible.
  const bool offersCustomFirmware =
      customFirmwareEnabled.value() || customFirmware.phase.isActive();
  std::vector<Section> sections;
  for (Section candidate : kAllKeyboardSections) {
    if (candidate == Section::customFirmware && !offersCustomFirmware) continue;
    sections.push_back(candidate);
  }
  return sections;
}

KeyboardFeature::Section KeyboardFeature::State::visibleSection() const {
  for (Section offered : availableSections()) {
    if (offered == section) return section;
  }
  return Section::info;
}

KeyboardFeature::KeyboardFeature(std::shared_ptr<const Dependencies> dependencies)
    : info_(dependencies),
      configuration_(dependencies),
      keyTest_(dependencies),
      firmware_(dependencies),
      customFirmware_(std::move(dependencies)) {}

KeyboardFeature::E KeyboardFeature::reduce(State& state, const Action& action) {
  // The sections run before the page's own step, which so sees an action
  // its section has already handled.
  return combine(state, action, bindingReducer<State>(), scope<&State::info, Info>(info_),
                 scope<&State::configuration, Configuration>(configuration_),
                 scope<&State::keyTest, KeyTest>(keyTest_),
                 scope<&State::firmware, Firmware>(firmware_),
                 scope<&State::customFirmware, CustomFirmware>(customFirmware_),
                 [this](State& s, const Action& a) { return core(s, a); });
}

KeyboardFeature::E KeyboardFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const KeyboardUpdated& updated) { return keyboardUpdated(state, updated); },
          [&](const Info& info) -> E {
            if (const auto* delegate = std::get_if<DeviceInfoFeature::Delegate>(&info.action)) {
              // Stored whether offered or not: the page shows it once it is.
              state.section = std::get<DeviceInfoFeature::Show>(delegate->action).section;
            }
            return {};
          },
          // The sections' own actions, and the main window's binding.
          [](const BindingAction<State>&) -> E { return {}; },
          [](const Configuration&) -> E { return {}; },
          [](const KeyTest&) -> E { return {}; },
          [](const Firmware&) -> E { return {}; },
          [](const CustomFirmware&) -> E { return {}; },
      },
      action);
}

KeyboardFeature::E KeyboardFeature::keyboardUpdated(State& state, const KeyboardUpdated& updated) {
  // Every update goes to every section, an unchanged summary too: each keeps
  // its own copy and connection flag.
  if (updated.keyboard) state.keyboard = *updated.keyboard;
  state.isConnected = updated.keyboard.has_value();
  return E::merge(
      E::send(Info{DeviceInfoFeature::KeyboardUpdated{updated.keyboard}}),
      E::send(Configuration{ConfigurationFeature::KeyboardUpdated{updated.keyboard}}),
      E::send(KeyTest{KeyTestFeature::KeyboardUpdated{updated.keyboard}}),
      E::send(Firmware{FirmwareFeature::KeyboardUpdated{updated.keyboard}}),
      E::send(CustomFirmware{CustomFirmwareFeature::KeyboardUpdated{updated.keyboard}}));
}

}  // namespace orvane
