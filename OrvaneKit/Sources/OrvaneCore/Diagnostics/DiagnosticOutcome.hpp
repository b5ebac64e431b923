#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// How an operation ended. The text form is the case name.
enum class DiagnosticOutcome {
  success,
  failed,
  cancelled,
  timeout,
  disconnected,
  stopped,
  abandoned,  // the span was released without being ended
  unconfirmed,
  deviceRebooted,
  noChange,
  mismatch,
  dropped,
  ignored,
};

inline constexpr std::size_t kDiagnosticOutcomeCount = 13;

std::string_view toString(DiagnosticOutcome outcome);
std::optional<DiagnosticOutcome> parseDiagnosticOutcome(std::string_view text);

// The outcome a failure implies: cancelled, disconnected (also for a device
// that was not found), timeout, or failed for everything else.
DiagnosticOutcome diagnosticOutcome(DiagnosticFailure failure);

void to_json(Json& json, DiagnosticOutcome value);
void from_json(const Json& json, DiagnosticOutcome& value);

}  // namespace orvane
