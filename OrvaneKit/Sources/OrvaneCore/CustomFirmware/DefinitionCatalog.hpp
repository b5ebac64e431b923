#pragma once

#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinitionDocument.hpp"

namespace orvane {

struct KeyboardModel;

// The definitions that loaded, one per definition id, and one error per
// document that was refused, in the order the documents were examined.
struct DefinitionCatalog {
  std::vector<FirmwareDefinition> definitions;
  // Where each definition came from, parallel to `definitions`: a user file
  // that replaced a bundled definition shows as `user`.
  std::vector<FirmwareDefinitionDocument::Origin> origins;
  std::vector<CustomFirmwareError> rejected;

  // Builds the catalog from documents in any order: bundled before user,
  // each by name; a user document replaces a bundled definition of the same
  // id in its place; a second document of one origin with an id already
  // loaded is refused with duplicateID.
  static DefinitionCatalog load(std::vector<FirmwareDefinitionDocument> documents);

  // The definitions for the model, highest version code first, ties in
  // catalog order.
  std::vector<FirmwareDefinition> definitionsFor(const KeyboardModel& model) const;

  friend bool operator==(const DefinitionCatalog&, const DefinitionCatalog&) = default;
};

}  // namespace orvane
