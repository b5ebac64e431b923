#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"
#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of CustomFirmwareError, named through it.
struct CustomFirmwareErrorCases {
  // A definition is unusable: `source` is the document's name, or the
  // definition's id when its edits were compared with a stock image.
  struct InvalidDefinition {
    std::string source;
    std::vector<DefinitionIssue> issues;
    friend bool operator==(const InvalidDefinition&, const InvalidDefinition&) = default;
  };
  struct DefinitionNotFound {
    std::string id;
    friend bool operator==(const DefinitionNotFound&, const DefinitionNotFound&) = default;
  };
  // A variant file that does not decode (the decoder's text), or an empty
  // variant name ("name").
  struct InvalidVariant {
    std::string text;
    friend bool operator==(const InvalidVariant&, const InvalidVariant&) = default;
  };
  struct StockNotInCatalog {
    std::string catalogName;
    friend bool operator==(const StockNotInCatalog&, const StockNotInCatalog&) = default;
  };
  struct StockMismatch {
    std::uint32_t expectedCRC = 0;
    std::uint32_t actual = 0;
    friend bool operator==(const StockMismatch&, const StockMismatch&) = default;
  };
  struct UnknownSelections {
    std::vector<std::string> selections;
    friend bool operator==(const UnknownSelections&, const UnknownSelections&) = default;
  };
  struct VariantDefinitionMismatch {
    std::string variant;     // the variant's name
    std::string definition;  // the id of the definition it was used with
    friend bool operator==(const VariantDefinitionMismatch&,
                           const VariantDefinitionMismatch&) = default;
  };
  struct VerificationMismatch {
    std::uint32_t expectedCRC = 0;  // the written image's CRC
    std::uint32_t actual = 0;       // the CRC read back
    friend bool operator==(const VerificationMismatch&, const VerificationMismatch&) = default;
  };

  // In declaration order; the index is the case's number.
  using Case = std::variant<InvalidDefinition, DefinitionNotFound, InvalidVariant,
                            StockNotInCatalog, StockMismatch, UnknownSelections,
                            VariantDefinitionMismatch, VerificationMismatch>;
  static constexpr std::string_view caseNames[] = {
      "invalidDefinition",         "definitionNotFound",  "invalidVariant",
      "stockNotInCatalog",         "stockMismatch",       "unknownSelections",
      "variantDefinitionMismatch", "verificationMismatch"};
};

// The error of the custom-firmware logic's own checks. It carries data only:
// the custom firmware screen turns each case into its message. what() is an
// English description for logs and tests.
struct CustomFirmwareError : CaseError<CustomFirmwareError, CustomFirmwareErrorCases> {
  using CaseError::CaseError;

  static CustomFirmwareError invalidDefinition(std::string source,
                                               std::vector<DefinitionIssue> issues) {
    return CustomFirmwareError{InvalidDefinition{std::move(source), std::move(issues)}};
  }
  static CustomFirmwareError definitionNotFound(std::string id) {
    return CustomFirmwareError{DefinitionNotFound{std::move(id)}};
  }
  static CustomFirmwareError invalidVariant(std::string text) {
    return CustomFirmwareError{InvalidVariant{std::move(text)}};
  }
  static CustomFirmwareError stockNotInCatalog(std::string catalogName) {
    return CustomFirmwareError{StockNotInCatalog{std::move(catalogName)}};
  }
  static CustomFirmwareError stockMismatch(std::uint32_t expectedCRC, std::uint32_t actual) {
    return CustomFirmwareError{StockMismatch{expectedCRC, actual}};
  }
  static CustomFirmwareError unknownSelections(std::vector<std::string> selections) {
    return CustomFirmwareError{UnknownSelections{std::move(selections)}};
  }
  static CustomFirmwareError variantDefinitionMismatch(std::string variant,
                                                       std::string definition) {
    return CustomFirmwareError{
        VariantDefinitionMismatch{std::move(variant), std::move(definition)}};
  }
  static CustomFirmwareError verificationMismatch(std::uint32_t expectedCRC, std::uint32_t actual) {
    return CustomFirmwareError{VerificationMismatch{expectedCRC, actual}};
  }

  // The case name with its payload, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
