#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace orvane {

// One problem of a custom-firmware definition. Validation reports every
// problem of a file as one issue; the stock-image check reports
// originalMismatch; the definition catalog reports a definition id that two
// documents of one origin share as duplicateID.
struct DefinitionIssue {
  // A problem without a case of its own; the text says which.
  struct Malformed {
    std::string text;
    friend bool operator==(const Malformed&, const Malformed&) = default;
  };
  struct UnsupportedSchema {
    std::int64_t schema = 0;
    friend bool operator==(const UnsupportedSchema&, const UnsupportedSchema&) = default;
  };
  // A scalar or byte text that cannot be read, or a firmware number that does
  // not fit its width; `field` is the member's path ("firmware.vendorID").
  struct InvalidHex {
    std::string field;
    friend bool operator==(const InvalidHex&, const InvalidHex&) = default;
  };
  struct DuplicateID {
    std::string id;
    friend bool operator==(const DuplicateID&, const DuplicateID&) = default;
  };
  struct UnknownGroup {
    std::string option;
    std::string group;
    friend bool operator==(const UnknownGroup&, const UnknownGroup&) = default;
  };
  struct UnknownPalette {
    std::string option;
    std::string palette;
    friend bool operator==(const UnknownPalette&, const UnknownPalette&) = default;
  };
  struct NoValues {
    std::string option;
    friend bool operator==(const NoValues&, const NoValues&) = default;
  };
  struct LengthMismatch {
    std::string option;
    std::string value;  // the value id, or the palette item id of a slot
    friend bool operator==(const LengthMismatch&, const LengthMismatch&) = default;
  };
  struct OutOfRange {
    std::string option;
    std::int64_t offset = 0;
    friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
  };
  struct ProtectedRange {
    std::string option;
    std::int64_t offset = 0;
    friend bool operator==(const ProtectedRange&, const ProtectedRange&) = default;
  };
  struct Overlap {
    std::string option;
    std::string other;  // the same id for two edits of one value
    std::int64_t offset = 0;
    friend bool operator==(const Overlap&, const Overlap&) = default;
  };
  struct OriginalMismatch {
    std::string option;
    std::int64_t offset = 0;
    friend bool operator==(const OriginalMismatch&, const OriginalMismatch&) = default;
  };

  // In declaration order; the index is the case's number.
  using Case = std::variant<Malformed, UnsupportedSchema, InvalidHex, DuplicateID, UnknownGroup,
                            UnknownPalette, NoValues, LengthMismatch, OutOfRange, ProtectedRange,
                            Overlap, OriginalMismatch>;
  Case value;

  static DefinitionIssue malformed(std::string text) { return {Malformed{std::move(text)}}; }
  static DefinitionIssue unsupportedSchema(std::int64_t schema) {
    return {UnsupportedSchema{schema}};
  }
  static DefinitionIssue invalidHex(std::string field) { return {InvalidHex{std::move(field)}}; }
  static DefinitionIssue duplicateID(std::string id) { return {DuplicateID{std::move(id)}}; }
  static DefinitionIssue unknownGroup(std::string option, std::string group) {
    return {UnknownGroup{std::move(option), std::move(group)}};
  }
  static DefinitionIssue unknownPalette(std::string option, std::string palette) {
    return {UnknownPalette{std::move(option), std::move(palette)}};
  }
  static DefinitionIssue noValues(std::string option) { return {NoValues{std::move(option)}}; }
  static DefinitionIssue lengthMismatch(std::string option, std::string value) {
    return {LengthMismatch{std::move(option), std::move(value)}};
  }
  static DefinitionIssue outOfRange(std::string option, std::int64_t offset) {
    return {OutOfRange{std::move(option), offset}};
  }
  static DefinitionIssue protectedRange(std::string option, std::int64_t offset) {
    return {ProtectedRange{std::move(option), offset}};
  }
  static DefinitionIssue overlap(std::string option, std::string other, std::int64_t offset) {
    return {Overlap{std::move(option), std::move(other), offset}};
  }
  static DefinitionIssue originalMismatch(std::string option, std::int64_t offset) {
    return {OriginalMismatch{std::move(option), offset}};
  }

  // An English description for logs and tests, e.g. "overlap(fn, other: fx, offset: 258)".
  std::string description() const;

  friend bool operator==(const DefinitionIssue&, const DefinitionIssue&) = default;
};

}  // namespace orvane
