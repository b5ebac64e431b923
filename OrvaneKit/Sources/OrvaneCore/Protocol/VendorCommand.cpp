/*
 * Maps command bytes to VendorCommand values and back to their case names.
 */
#include "OrvaneCore/Protocol/VendorCommand.hpp"

namespace orvane {

std::optional<VendorCommand> vendorCommandFromRawValue(std::uint8_t value) {
  // Linear search over the seven commands. Example: 0x1A gives readBattery, and 0x03 gives
  // nothing.
  for (VendorCommand command : kAllVendorCommands) {
    if (rawValue(command) == value) return command;
  }
  return std::nullopt;
}

std::string_view toString(VendorCommand command) {
  switch (command) {
    case VendorCommand::beginConfig:
      return "beginConfig";
    case VendorCommand::endConfig:
      return "endConfig";
    case VendorCommand::readConfig:
      return "readConfig";
    case VendorCommand::writeConfig:
      return "writeConfig";
    case VendorCommand::readKeymap:
      return "readKeymap";
    case VendorCommand::readBattery:
      return "readBattery";
    case VendorCommand::readDeviceStatus:
      return "readDeviceStatus";
  }
  // Reached only for a value outside the enumerators, such as one cast from an undefined byte.
  return "unknown";
}

}  // namespace orvane
