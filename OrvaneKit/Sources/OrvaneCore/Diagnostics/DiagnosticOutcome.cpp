/*
 * Converts outcomes to and from text and JSON, and derives the outcome that a failure class
 * implies.
 */
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"

#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {
// Thirteen names, in the enum's order.
constexpr std::array<std::string_view, kDiagnosticOutcomeCount> kOutcomeTexts = {
    "success",  "failed",    "cancelled",   "timeout",        "disconnected",
    "stopped",  "abandoned", "unconfirmed", "deviceRebooted", "noChange",
    "mismatch", "dropped",   "ignored"};
}  // namespace

std::string_view toString(DiagnosticOutcome outcome) {
  return detail::enumText(kOutcomeTexts, outcome);
}

std::optional<DiagnosticOutcome> parseDiagnosticOutcome(std::string_view text) {
  return detail::enumFromText<DiagnosticOutcome>(kOutcomeTexts, text);
}

// Only four outcomes can come from here. deviceNotFound maps to disconnected, as disconnected
// does, and every failure without its own label, such as storage or unknown, gives failed.
// Outcomes such as stopped or noChange are never returned.
DiagnosticOutcome diagnosticOutcome(DiagnosticFailure failure) {
  switch (failure) {
    case DiagnosticFailure::cancelled:
      return DiagnosticOutcome::cancelled;
    case DiagnosticFailure::deviceNotFound:
    case DiagnosticFailure::disconnected:
      return DiagnosticOutcome::disconnected;
    case DiagnosticFailure::timeout:
      return DiagnosticOutcome::timeout;
    default:
      return DiagnosticOutcome::failed;
  }
}

void to_json(Json& json, DiagnosticOutcome value) { json = toString(value); }

void from_json(const Json& json, DiagnosticOutcome& value) {
  value = detail::enumFromJson<DiagnosticOutcome>(kOutcomeTexts, json, "diagnostic outcome");
}

}  // namespace orvane
