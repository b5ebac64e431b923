#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Which events an export covers; the raw value is the span in seconds, and
// the JSON form is that number.
enum class DiagnosticRange : std::int64_t {
  recent = 900,    // the last 15 minutes
  currentRun = 0,  // everything since this process started
  day = 86400,     // the last 24 hours
};

inline constexpr std::array<DiagnosticRange, 3> kDiagnosticRanges = {
    DiagnosticRange::recent, DiagnosticRange::currentRun, DiagnosticRange::day};

constexpr std::int64_t rawValue(DiagnosticRange range) { return static_cast<std::int64_t>(range); }

// The range with that raw value; any other number gives none.
std::optional<DiagnosticRange> diagnosticRange(std::int64_t rawValue);

void to_json(Json& json, DiagnosticRange value);
void from_json(const Json& json, DiagnosticRange& value);

}  // namespace orvane
