#pragma once

#include <cstdint>
#include <string>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"

namespace orvane {

// The user messages of the custom-firmware errors, in simplified Chinese.
// Payload texts (file names, option ids, variant names) are inserted as they
// stand; callers show the result as plain text.
std::string message(const CustomFirmwareError& error);
// One problem of a definition file, as listed inside the message of
// CustomFirmwareError::invalidDefinition.
std::string message(const DefinitionIssue& issue);

// A firmware CRC as users read it everywhere: "0x" and eight upper-case
// hexadecimal digits.
std::string crcText(std::uint32_t crc);

}  // namespace orvane
