#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Where in an operation an event stands. The text form is the case name.
enum class DiagnosticPhase {
  began,     // a span was begun
  finished,  // a span ended, with its measured duration
  summary,   // a standalone event or an aggregate summary
  changed,   // a changed setting, such as the diagnostics mode
};

inline constexpr std::array<DiagnosticPhase, 4> kDiagnosticPhases = {
    DiagnosticPhase::began, DiagnosticPhase::finished, DiagnosticPhase::summary,
    DiagnosticPhase::changed};

std::string_view toString(DiagnosticPhase phase);
std::optional<DiagnosticPhase> parseDiagnosticPhase(std::string_view text);

void to_json(Json& json, DiagnosticPhase value);
void from_json(const Json& json, DiagnosticPhase& value);

}  // namespace orvane
