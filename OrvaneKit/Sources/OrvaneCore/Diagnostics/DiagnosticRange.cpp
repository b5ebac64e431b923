/*
 * Maps raw seconds back to a range, and codes ranges in JSON as their number.
 */
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"

#include <string>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// A linear search over the three ranges: 900 gives recent, 0 gives currentRun, and 60 gives none.
std::optional<DiagnosticRange> diagnosticRange(std::int64_t value) {
  for (auto range : kDiagnosticRanges) {
    if (rawValue(range) == value) return range;
  }
  return std::nullopt;
}

void to_json(Json& json, DiagnosticRange value) { json = rawValue(value); }

void from_json(const Json& json, DiagnosticRange& value) {
  auto raw = json::as<std::int64_t>(json, "$");
  auto range = diagnosticRange(raw);
  // An unknown number such as 60 throws, naming the number.
  if (!range) throw JsonDecodingError("unknown diagnostic range " + std::to_string(raw));
  value = *range;
}

}  // namespace orvane
