#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// The commands of the keyboard's vendor report protocol; the value is the
// command byte of a request (byte 3).
enum class VendorCommand : std::uint8_t {
  beginConfig = 0x01,       // opens a configuration update before writes
  endConfig = 0x02,         // closes it after the writes
  readConfig = 0x05,        // reads bytes of the configuration space
  writeConfig = 0x06,       // writes bytes of the configuration space
  readKeymap = 0x07,        // reads bytes of the key map
  readBattery = 0x1A,       // reads the battery block
  readDeviceStatus = 0x1D,  // reads the device-status block
};

// Every command in declaration order.
inline constexpr std::array<VendorCommand, 7> kAllVendorCommands{
    VendorCommand::beginConfig,     VendorCommand::endConfig,  VendorCommand::readConfig,
    VendorCommand::writeConfig,     VendorCommand::readKeymap, VendorCommand::readBattery,
    VendorCommand::readDeviceStatus};

constexpr std::uint8_t rawValue(VendorCommand command) {
  return static_cast<std::uint8_t>(command);
}

// The command with that byte; nothing for any byte the protocol does not define.
std::optional<VendorCommand> vendorCommandFromRawValue(std::uint8_t value);

// The case name ("beginConfig").
std::string_view toString(VendorCommand command);

}  // namespace orvane
