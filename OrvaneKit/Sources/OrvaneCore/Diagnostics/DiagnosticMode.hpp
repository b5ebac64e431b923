#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// How much the diagnostics runtime records. `detailed` and `profile` are
// temporary modes with an expiry; `off` records nothing. Text = case name.
enum class DiagnosticMode { standard, detailed, profile, off };

inline constexpr std::array<DiagnosticMode, 4> kDiagnosticModes = {
    DiagnosticMode::standard, DiagnosticMode::detailed, DiagnosticMode::profile,
    DiagnosticMode::off};

std::string_view toString(DiagnosticMode mode);
// Exact texts only: letter case matters.
std::optional<DiagnosticMode> parseDiagnosticMode(std::string_view text);

void to_json(Json& json, DiagnosticMode value);
void from_json(const Json& json, DiagnosticMode& value);

}  // namespace orvane
