#pragma once

#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinitionDocument.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinitionSource.hpp"

namespace orvane {

// The definition source of simulation: the example definition over each
// synthetic stock image, offered as bundled documents, so that the
// custom-firmware lab works without any definitions folder and knows every
// firmware the simulation puts on a keyboard. Holds no state.
class SimulatedFirmwareDefinitions final : public FirmwareDefinitionSource {
 public:
  // One document per stock version ("SIMULATED_" + "%04X" + ".orvanefw"),
  // oldest first, built afresh on every call; never fails.
  std::vector<FirmwareDefinitionDocument> documents() override;
};

}  // namespace orvane
