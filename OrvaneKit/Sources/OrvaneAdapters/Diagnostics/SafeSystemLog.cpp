/*
 * Converts a read-back record log line to and from its JSON form. The two optional fields are
 * written only when set and read with readOptional, so a line written here reads back to an equal
 * value.
 */
#include "OrvaneAdapters/Diagnostics/SafeSystemLog.hpp"

#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const SafeSystemLog& value) {
  // Starts from an empty object, so no member of an earlier value survives.
  json = Json::object();
  json["duration_ns"] = value.durationNs;
  if (value.failure) json["failure"] = *value.failure;
  json["operation"] = value.operation;
  if (value.outcome) json["outcome"] = *value.outcome;
  json["phase"] = value.phase;
  json["record_id"] = value.recordID;
  json["span_id"] = value.spanID;
  json["trace_id"] = value.traceID;
  // The date goes through dateToJson, the shared date encoding, rather than the time point's own
  // form.
  json["wall_time_utc"] = dateToJson(value.wallTimeUTC);
}

void from_json(const Json& json, SafeSystemLog& value) {
  value.durationNs = json::read<std::uint64_t>(json, "duration_ns");
  value.failure = json::readOptional<DiagnosticFailure>(json, "failure");
  value.operation = json::read<DiagnosticOperation>(json, "operation");
  value.outcome = json::readOptional<DiagnosticOutcome>(json, "outcome");
  value.phase = json::read<DiagnosticPhase>(json, "phase");
  value.recordID = json::read<std::string>(json, "record_id");
  value.spanID = json::read<UUID>(json, "span_id");
  value.traceID = json::read<UUID>(json, "trace_id");
  // Required members use json::read, and failure and outcome use readOptional, matching the
  // members that to_json may leave out.
  value.wallTimeUTC = json::read<std::chrono::system_clock::time_point>(json, "wall_time_utc");
}

}  // namespace orvane
