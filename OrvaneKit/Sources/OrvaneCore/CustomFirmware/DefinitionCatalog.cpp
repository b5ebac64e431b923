/*
 * Builds the set of firmware definitions from raw documents and picks those that fit a keyboard
 * model. load orders the documents, parses each one, keeps one definition per id in the order ids
 * first appear, and collects every refusal. definitionsFor filters that list by model and orders
 * it by version.
 */
#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

DefinitionCatalog DefinitionCatalog::load(std::vector<FirmwareDefinitionDocument> documents) {
  using Origin = FirmwareDefinitionDocument::Origin;
  std::stable_sort(documents.begin(), documents.end(),
                   [](const FirmwareDefinitionDocument& a, const FirmwareDefinitionDocument& b) {
                     // Bundled documents sort first, so a user document with the same id arrives
                     // second and replaces the bundled one.
                     if (a.origin != b.origin) return a.origin == Origin::bundled;
                     return unicode::canonicalCompare(a.name, b.name) < 0;
                   });

  struct Loaded {
    FirmwareDefinition definition;
    Origin origin;
  };
  std::map<std::string, Loaded> byID;
  std::vector<std::string> firstSeen;
  DefinitionCatalog catalog;
  for (const auto& document : documents) {
    std::optional<FirmwareDefinition> parsed;
    try {
      parsed = DefinitionFile::parse(document.data, document.name);
    } catch (const CustomFirmwareError& error) {
      catalog.rejected.push_back(error);
      continue;
    }
    auto found = byID.find(parsed->id);
    // Only a repeat within one origin is refused, and the first document of that origin is kept.
    if (found != byID.end() && found->second.origin == document.origin) {
      catalog.rejected.push_back(CustomFirmwareError::invalidDefinition(
          document.name, {DefinitionIssue::duplicateID(parsed->id)}));
      continue;
    }
    // A replacement keeps the bundled definition's position: a bundled id X listed second stays
    // second, now with the user's definition and origin.
    if (found == byID.end()) firstSeen.push_back(parsed->id);
    std::string id = parsed->id;
    byID.insert_or_assign(std::move(id), Loaded{std::move(*parsed), document.origin});
  }
  for (const auto& id : firstSeen) {
    auto& loaded = byID.at(id);
    catalog.definitions.push_back(std::move(loaded.definition));
    catalog.origins.push_back(loaded.origin);
  }
  return catalog;
}

std::vector<FirmwareDefinition> DefinitionCatalog::definitionsFor(
    const KeyboardModel& model) const {
  std::vector<FirmwareDefinition> result;
  for (const auto& definition : definitions) {
    if (definition.matches(model)) result.push_back(definition);
  }
  // Stable, so equal version codes keep catalog order.
  std::stable_sort(result.begin(), result.end(),
                   [](const FirmwareDefinition& a, const FirmwareDefinition& b) {
                     return a.firmware.versionCode > b.firmware.versionCode;
                   });
  return result;
}

}  // namespace orvane
