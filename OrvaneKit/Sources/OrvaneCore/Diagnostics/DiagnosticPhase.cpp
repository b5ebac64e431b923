/*
 * Converts event phases to and from their case-name text and JSON strings through one name table.
 */
#include "OrvaneCore/Diagnostics/DiagnosticPhase.hpp"

#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {
// Sized by kDiagnosticPhases, so the table holds exactly one name per phase.
constexpr std::array<std::string_view, kDiagnosticPhases.size()> kPhaseTexts = {
    "began", "finished", "summary", "changed"};
}  // namespace

std::string_view toString(DiagnosticPhase phase) { return detail::enumText(kPhaseTexts, phase); }

std::optional<DiagnosticPhase> parseDiagnosticPhase(std::string_view text) {
  return detail::enumFromText<DiagnosticPhase>(kPhaseTexts, text);
}

// Written as the bare name, e.g. "finished".
void to_json(Json& json, DiagnosticPhase value) { json = toString(value); }

void from_json(const Json& json, DiagnosticPhase& value) {
  value = detail::enumFromJson<DiagnosticPhase>(kPhaseTexts, json, "diagnostic phase");
}

}  // namespace orvane
