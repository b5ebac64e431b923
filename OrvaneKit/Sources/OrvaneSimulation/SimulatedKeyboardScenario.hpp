#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane {

// The keyboard a process fakes when simulation is on: what is attached, which
// catalog model it claims to be, its battery, connection and firmware, how
// slowly it answers and where the configuration shared between processes is
// kept. The application and the tool derive it from the same ORVANE_SIMULATION
// value, so that both simulate the same keyboard. Known to the hub as
// SimulatedKeyboardHub::Scenario.
struct SimulatedKeyboardScenario {
  // What is attached.
  enum class Device {
    tarok75,      // a keyboard of the scenario's model
    unsupported,  // a device of the maker that is no supported keyboard
    none,         // nothing
  };

  static constexpr std::uint32_t defaultFirmwareCRC = 0xCFE1A03E;

  Device device = Device::tarok75;
  KeyboardModel model = KeyboardModel::tarok75();
  bool accessDenied = false;
  bool additionalDevice = false;
  int batteryPercent = 95;
  bool charging = true;
  bool wireless = false;
  std::uint16_t firmwareVersion = 0x0117;
  std::uint32_t firmwareCRC = defaultFirmwareCRC;
  // How long the keyboard stays away while it restarts after an update.
  std::chrono::nanoseconds rebootDelay = std::chrono::milliseconds(1200);
  // Wait before any report is answered, on every interface.
  std::chrono::nanoseconds replyDelay{0};
  // Further wait before a report on the update interface is answered.
  std::chrono::nanoseconds otaReplyDelay{0};
  // The state file that several processes share; set by the caller.
  std::optional<std::filesystem::path> sharedState;

  friend bool operator==(const SimulatedKeyboardScenario&,
                         const SimulatedKeyboardScenario&) = default;
};

// "tarok75", "unsupported", "none".
std::string_view toString(SimulatedKeyboardScenario::Device device);
// Exact inverse of toString.
std::optional<SimulatedKeyboardScenario::Device> simulatedDeviceFromString(std::string_view text);

// The default scenario with the changes of the one keyword that equals `value`
// exactly (no trimming, no case folding); any other value gives the default.
// Never fails; never sets `sharedState`.
SimulatedKeyboardScenario parseSimulationScenario(std::string_view value);

}  // namespace orvane
