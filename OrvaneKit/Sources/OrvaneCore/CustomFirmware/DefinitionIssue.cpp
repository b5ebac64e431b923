/*
 * Renders a DefinitionIssue as one line of English for logs and tests. The text is the case's name
 * followed by its fields in parentheses, with strings inserted as they are and numbers in decimal
 * through std::to_string.
 */
#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

namespace orvane {

std::string DefinitionIssue::description() const {
  // std::visit needs a handler for every case of Case, and all handlers must share one return
  // type. Each lambda builds a std::string, because a literal plus a std::string yields one. A
  // case added to Case without a handler here fails to compile.
  return std::visit(
      Overloaded{
          [](const Malformed& c) { return "malformed(" + c.text + ")"; },
          [](const UnsupportedSchema& c) {
            return "unsupportedSchema(" + std::to_string(c.schema) + ")";
          },
          [](const InvalidHex& c) { return "invalidHex(field: " + c.field + ")"; },
          [](const DuplicateID& c) { return "duplicateID(" + c.id + ")"; },
          [](const UnknownGroup& c) {
            return "unknownGroup(option: " + c.option + ", group: " + c.group + ")";
          },
          [](const UnknownPalette& c) {
            return "unknownPalette(option: " + c.option + ", palette: " + c.palette + ")";
          },
          [](const NoValues& c) { return "noValues(option: " + c.option + ")"; },
          [](const LengthMismatch& c) {
            return "lengthMismatch(option: " + c.option + ", value: " + c.value + ")";
          },
          [](const OutOfRange& c) {
            return "outOfRange(option: " + c.option + ", offset: " + std::to_string(c.offset) + ")";
          },
          [](const ProtectedRange& c) {
            return "protectedRange(option: " + c.option + ", offset: " + std::to_string(c.offset) +
                   ")";
          },
          [](const Overlap& c) {
            // overlap("fn", "fx", 258) gives "overlap(option: fn, other: fx, offset: 258)".
            return "overlap(option: " + c.option + ", other: " + c.other +
                   ", offset: " + std::to_string(c.offset) + ")";
          },
          [](const OriginalMismatch& c) {
            return "originalMismatch(option: " + c.option +
                   ", offset: " + std::to_string(c.offset) + ")";
          },
      },
      value);
}

}  // namespace orvane
