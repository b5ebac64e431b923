#pragma once

#include <cstdint>
#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticPhase.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// One diagnostics record. It never carries error texts or user data.
struct DiagnosticEvent {
  DiagnosticOperation operation = DiagnosticOperation::launch;
  DiagnosticPhase phase = DiagnosticPhase::summary;
  TraceContext context;
  std::optional<DiagnosticOutcome> outcome;  // began events have none
  std::optional<DiagnosticFailure> failure;
  DiagnosticMetrics metrics;
  std::uint64_t elapsedNs = 0;  // the port's clock when the event was made

  // An event with a failure, or of one of the operations that matter even
  // when they succeed; the outcome plays no part.
  bool isImportant() const;

  friend bool operator==(const DiagnosticEvent&, const DiagnosticEvent&) = default;
};

void to_json(Json& json, const DiagnosticEvent& value);
void from_json(const Json& json, DiagnosticEvent& value);

}  // namespace orvane
