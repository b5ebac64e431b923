/*
 * Decides whether a diagnostics event matters and maps it to and from a JSON object whose keys are
 * the field names.
 */
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

bool DiagnosticEvent::isImportant() const {
  // The call is namespace-qualified so it reaches the free function for the operation, not this
  // member.
  return failure.has_value() || orvane::isImportant(operation);
}

void to_json(Json& json, const DiagnosticEvent& value) {
  json = Json::object();
  json["operation"] = value.operation;
  json["phase"] = value.phase;
  json["context"] = value.context;
  // An absent outcome or failure writes no key at all rather than a null value.
  if (value.outcome) json["outcome"] = *value.outcome;
  if (value.failure) json["failure"] = *value.failure;
  json["metrics"] = value.metrics;
  json["elapsedNs"] = value.elapsedNs;
}

void from_json(const Json& json, DiagnosticEvent& value) {
  value.operation = json::read<DiagnosticOperation>(json, "operation");
  value.phase = json::read<DiagnosticPhase>(json, "phase");
  value.context = json::read<TraceContext>(json, "context");
  value.outcome = json::readOptional<DiagnosticOutcome>(json, "outcome");
  value.failure = json::readOptional<DiagnosticFailure>(json, "failure");
  value.metrics = json::read<DiagnosticMetrics>(json, "metrics");
  value.elapsedNs = json::read<std::uint64_t>(json, "elapsedNs");
}

}  // namespace orvane
