/*
 * Returns one bundled definition document named documentName, its contents taken from
 * SimulatedCustomFirmware::definitionData() afresh on each call.
 */
#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"

#include <string>

#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"

namespace orvane {

std::vector<FirmwareDefinitionDocument> SimulatedFirmwareDefinitions::documents() {
  return {FirmwareDefinitionDocument{FirmwareDefinitionDocument::Origin::bundled,
                                     std::string(documentName),
                                     SimulatedCustomFirmware::definitionData()}};
}

}  // namespace orvane
