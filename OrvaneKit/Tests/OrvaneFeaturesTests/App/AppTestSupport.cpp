/*
 * Gives the tests readable JSON for the page and root states, so a failing store comparison shows
 * which part differs, and builds the keyboards and configuration changes the tests use. Each
 * top-level key carries a number prefix. Loadables are reduced to a one-word state, and feature
 * phases to their variant index, so only the kind of phase is compared in the printout, not its
 * payload.
 */
#include "App/AppTestSupport.hpp"

#include <string>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "MenuBar/MenuBarFixtures.hpp"

namespace orvane {

namespace {

// Checks in order value, loading, then failure: a loadable holding a value prints as loaded
// whatever else it reports.
template <class T>
std::string loadState(const Loadable<T>& loadable) {
  if (loadable.value() != nullptr) return "loaded";
  if (loadable.isLoading()) return "loading";
  if (const std::string* message = loadable.failureMessage()) return "failed: " + *message;
  return "idle";
}

}  // namespace

// The page's printout includes the sections it currently offers, so a change in the switch or a
// lab phase shows up even when no stored field changed.
void to_json(Json& json, const KeyboardFeature::State& state) {
  Json sections = Json::array();
  for (KeyboardSection section : state.availableSections()) {
    sections.push_back(std::string(rawValue(section)));
  }
  json = Json{
      {"1 keyboard", state.keyboard.id.description() + " " + state.keyboard.product},
      {"2 isConnected", state.isConnected},
      {"3 section", std::string(rawValue(state.section))},
      {"4 info",
       {{"isConnected", state.info.isConnected},
        {"keyboard", state.info.keyboard.product},
        {"vendor", loadState(state.info.vendor)},
        {"firmware", loadState(state.info.firmware)},
        {"latestRelease", loadState(state.info.latestRelease)},
        {"revision", state.info.vendor.revision},
        {"generation", state.info.vendor.generation},
        {"pending", state.info.vendor.pending.size()}}},
      {"5 configuration", state.configuration},
      {"6 keyTest",
       {{"isConnected", state.keyTest.isConnected}, {"keyboard", state.keyTest.keyboard.product}}},
      {"7 firmware",
       {{"isConnected", state.firmware.isConnected},
        {"keyboard", state.firmware.keyboard.product},
        {"phase", state.firmware.phase.value.index()},
        {"deviceFirmware", loadState(state.firmware.deviceFirmware)}}},
      {"8 customFirmware",
       {{"isConnected", state.customFirmware.isConnected},
        {"keyboard", state.customFirmware.keyboard.product},
        {"phase", state.customFirmware.phase.value.index()},
        {"device", loadState(state.customFirmware.device)}}},
      {"9 customFirmwareEnabled", state.customFirmwareEnabled.value()},
      {"availableSections", sections},
  };
}

// A root without an open page prints its detail as JSON null; the diagnostics phase prints as its
// integer value.
void to_json(Json& json, const AppFeature::State& state) {
  Json keyboards = Json::array();
  for (const auto& keyboard : state.keyboards) {
    keyboards.push_back(keyboard.id.description() + " " + keyboard.product);
  }
  json = Json{{"1 keyboards", keyboards},
              {"2 detail", state.detail ? Json(*state.detail) : Json()},
              {"3 menuBar", state.menuBar},
              {"4 diagnostics phase", static_cast<int>(state.diagnostics.phase)},
              {"5 settings", state.settings},
              {"6 hasStarted", state.hasStarted}};
}

namespace testing::app {

// The vendor interface flag is set only when `vendorInterface` has a value; otherwise 0 is passed
// in its place.
KeyboardSummary catalogKeyboard(std::uint32_t location,
                                std::optional<std::uint64_t> vendorInterface, std::string product) {
  return menubartest::keyboard(menubartest::kTarok75, location, vendorInterface.has_value(),
                               vendorInterface.value_or(0), std::move(product));
}

// Always built without a vendor interface.
KeyboardSummary unknownKeyboard(std::uint32_t location, std::string product) {
  return menubartest::keyboard(menubartest::kUnknown, location, false, 0, std::move(product));
}

// Wraps profile 1 with the given brightness as a profile change.
ConfigurationChange profileChange(std::int64_t brightness) {
  return ConfigurationChange::profile(
      menubartest::profile(1, menubartest::settings(2, brightness)));
}

}  // namespace testing::app
}  // namespace orvane
