#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"

#include <cstdio>
#include <string>

#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"

namespace orvane {

std::vector<FirmwareDefinitionDocument> SimulatedFirmwareDefinitions::documents() {
  std::vector<FirmwareDefinitionDocument> documents;
  for (const std::uint16_t version : SimulatedCustomFirmware::stockVersions) {
    char name[32];
    std::snprintf(name, sizeof name, "SIMULATED_%04X.orvanefw", static_cast<unsigned>(version));
    documents.push_back(
        FirmwareDefinitionDocument{FirmwareDefinitionDocument::Origin::bundled, name,
                                   SimulatedCustomFirmware::definitionData(version)});
  }
  return documents;
}

}  // namespace orvane
