/*
 * Gives each document origin its lowercase text name.
 */
#include "OrvaneCore/CustomFirmware/FirmwareDefinitionDocument.hpp"

namespace orvane {

std::string_view toString(FirmwareDefinitionDocument::Origin origin) noexcept {
  switch (origin) {
    case FirmwareDefinitionDocument::Origin::bundled:
      return "bundled";
    case FirmwareDefinitionDocument::Origin::user:
      return "user";
  }
  // Reached only by a value outside the enum, which is named "user".
  return "user";
}

}  // namespace orvane
