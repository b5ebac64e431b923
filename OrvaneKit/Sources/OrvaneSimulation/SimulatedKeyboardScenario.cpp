/*
 * Turns one simulation keyword into a scenario by starting from the default
 * SimulatedKeyboardScenario and letting the single table row whose keyword matches exactly change
 * some of its fields. Rows that switch model look the model up in the catalog and throw
 * std::logic_error when its row is absent. The device enum's names round-trip through toString and
 * simulatedDeviceFromString, which compare against the same three strings.
 */
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"

#include <array>
#include <functional>
#include <stdexcept>
#include <utility>

#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"

namespace orvane {

namespace {

using Scenario = SimulatedKeyboardScenario;
using namespace std::chrono_literals;

// The catalog is known to hold these rows; a catalog without them is a
// programming error.
KeyboardModel catalogRow(std::uint16_t productID) {
  // Looks the product up under the maker's vendor ID and returns a copy, so the scenario owns its
  // model.
  const KeyboardModel* row = KeyboardModel::findRow(KeyboardModel::makerVendorID, productID);
  if (row == nullptr) throw std::logic_error("model catalog lacks a simulated row");
  return *row;
}

// In the order in which keywords are compared.
const std::array<std::pair<std::string_view, std::function<void(Scenario&)>>, 12>& keywords() {
  // Built once, on the first call, as a function-local static. The keywords are all distinct and
  // compared exactly, so at most one row ever matches: "slow" does not match "slowflash".
  static const std::array<std::pair<std::string_view, std::function<void(Scenario&)>>, 12> table{{
      {"dual", [](Scenario& s) { s.additionalDevice = true; }},
      {"slow", [](Scenario& s) { s.replyDelay = 180ms; }},
      {"slowflash", [](Scenario& s) { s.otaReplyDelay = 40ms; }},
      {"empty", [](Scenario& s) { s.device = Scenario::Device::none; }},
      {"unsupported", [](Scenario& s) { s.device = Scenario::Device::unsupported; }},
      {"denied", [](Scenario& s) { s.accessDenied = true; }},
      {"wireless",
       [](Scenario& s) {
         // A wireless keyboard is modelled as not charging and low, at 15 percent.
         s.charging = false;
         s.wireless = true;
         s.batteryPercent = 15;
       }},
      {"customfw", [](Scenario& s) { s.firmwareCRC = SimulatedCustomFirmware::stockCRC; }},
      {"qv30s",
       [](Scenario& s) {
         // Changes the model and the firmware version it reports together.
         s.model = catalogRow(0x0079);
         s.firmwareVersion = 0x0136;
       }},
      {"nbl",
       [](Scenario& s) {
         s.model = catalogRow(0x0077);
         s.firmwareVersion = 0x0120;
       }},
      {"tarok98",
       [](Scenario& s) {
         // Taken from KeyboardModel::tarok98 rather than the catalog, so this row cannot throw.
         s.model = KeyboardModel::tarok98();
         s.firmwareVersion = 0x0113;
       }},
      {"receiver",
       [](Scenario& s) {
         s.model = catalogRow(0x01E4);
         s.charging = false;
         s.batteryPercent = 64;
       }},
  }};
  return table;
}

}  // namespace

std::string_view toString(SimulatedKeyboardScenario::Device device) {
  switch (device) {
    case Scenario::Device::tarok75:
      return "tarok75";
    case Scenario::Device::unsupported:
      return "unsupported";
    case Scenario::Device::none:
      return "none";
  }
  // Reached only by a value outside the three enumerators, which also reads as "none".
  return "none";
}

std::optional<SimulatedKeyboardScenario::Device> simulatedDeviceFromString(std::string_view text) {
  for (auto device :
       {Scenario::Device::tarok75, Scenario::Device::unsupported, Scenario::Device::none}) {
    // For example "none" gives Device::none, while "None" matches nothing and gives nullopt.
    if (toString(device) == text) return device;
  }
  return std::nullopt;
}

SimulatedKeyboardScenario parseSimulationScenario(std::string_view value) {
  Scenario scenario;
  // Only one keyword is applied; a combined value such as "dual,slow" equals no row and yields the
  // untouched default.
  for (const auto& [keyword, apply] : keywords()) {
    if (keyword == value) {
      apply(scenario);
      break;
    }
  }
  return scenario;
}

}  // namespace orvane
