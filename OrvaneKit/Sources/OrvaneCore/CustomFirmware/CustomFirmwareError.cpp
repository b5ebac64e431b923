/*
 * Builds the English description of each CustomFirmwareError case: the case name followed by its
 * payload in parentheses. It visits the case variant with one lambda per alternative, and the two
 * CRC cases share a formatting helper.
 */
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

#include <cstdio>

namespace orvane {

namespace {

// Prints both CRCs as eight upper-case hex digits after 0x, so expected 0x1A2B reads 0x00001A2B;
// snprintf always null-terminates the 96-byte buffer, cutting only an over-long name.
std::string crcPair(const char* name, std::uint32_t expected, std::uint32_t actual) {
  char text[96];
  std::snprintf(text, sizeof text, "%s(expectedCRC: 0x%08X, actual: 0x%08X)", name, expected,
                actual);
  return text;
}

}  // namespace

// std::visit needs a lambda for every alternative of Case, so a case added to the variant must get
// one here or this stops compiling.
std::string CustomFirmwareError::describe(const Case& value) {
  using E = CustomFirmwareError;
  return std::visit(
      Overloaded{
          [](const E::InvalidDefinition& c) {
            // Issues are joined with ", " using each issue's own description; no issues gives an
            // empty pair of brackets after the source.
            std::string text = "invalidDefinition(source: " + c.source + ", issues: [";
            for (std::size_t i = 0; i < c.issues.size(); ++i) {
              if (i > 0) text += ", ";
              text += c.issues[i].description();
            }
            return text + "])";
          },
          [](const E::DefinitionNotFound& c) { return "definitionNotFound(" + c.id + ")"; },
          [](const E::InvalidVariant& c) { return "invalidVariant(" + c.text + ")"; },
          [](const E::StockNotInCatalog& c) { return "stockNotInCatalog(" + c.catalogName + ")"; },
          [](const E::StockMismatch& c) {
            return crcPair("stockMismatch", c.expectedCRC, c.actual);
          },
          [](const E::UnknownSelections& c) {
            // Selections are joined as given, unquoted and unsorted; an empty list yields
            // "unknownSelections()".
            std::string text = "unknownSelections(";
            for (std::size_t i = 0; i < c.selections.size(); ++i) {
              if (i > 0) text += ", ";
              text += c.selections[i];
            }
            return text + ")";
          },
          [](const E::VariantDefinitionMismatch& c) {
            return "variantDefinitionMismatch(variant: " + c.variant +
                   ", definition: " + c.definition + ")";
          },
          [](const E::VerificationMismatch& c) {
            return crcPair("verificationMismatch", c.expectedCRC, c.actual);
          },
      },
      value);
}

}  // namespace orvane
