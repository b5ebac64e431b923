/*
 * Converts diagnostic modes to and from their case-name text and JSON strings through one name
 * table.
 */
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"

#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {
// Sized by kDiagnosticModes and listed in the enum's order, so both arrays have one entry per
// mode.
constexpr std::array<std::string_view, kDiagnosticModes.size()> kModeTexts = {
    "standard", "detailed", "profile", "off"};
}  // namespace

std::string_view toString(DiagnosticMode mode) { return detail::enumText(kModeTexts, mode); }

std::optional<DiagnosticMode> parseDiagnosticMode(std::string_view text) {
  return detail::enumFromText<DiagnosticMode>(kModeTexts, text);
}

void to_json(Json& json, DiagnosticMode value) { json = toString(value); }

void from_json(const Json& json, DiagnosticMode& value) {
  value = detail::enumFromJson<DiagnosticMode>(kModeTexts, json, "diagnostic mode");
}

}  // namespace orvane
