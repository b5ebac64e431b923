#pragma once

#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinitionDocument.hpp"

namespace orvane {

// Where the custom-firmware service gets its definition documents from.
class FirmwareDefinitionSource {
 public:
  virtual ~FirmwareDefinitionSource() = default;

  // Every definition document the source can see, bundled ones first. Fails
  // with OrvaneError::storage.
  virtual std::vector<FirmwareDefinitionDocument> documents() = 0;
};

}  // namespace orvane
