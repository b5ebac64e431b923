#pragma once

#include <string_view>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinitionDocument.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinitionSource.hpp"

namespace orvane {

// The definition source of simulation: the example definition over the
// synthetic stock image, offered as one bundled document, so that the
// custom-firmware lab works without any definitions folder. Holds no state.
class SimulatedFirmwareDefinitions final : public FirmwareDefinitionSource {
 public:
  static constexpr std::string_view documentName = "SIMULATED_0117.orvanefw";

  // Exactly one document, built afresh on every call; never fails.
  std::vector<FirmwareDefinitionDocument> documents() override;
};

}  // namespace orvane
