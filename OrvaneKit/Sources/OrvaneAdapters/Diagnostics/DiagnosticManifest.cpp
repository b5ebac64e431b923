/*
 * Converts the export manifest and its file entries to JSON, and reads file entries back. Each
 * member gets a fixed snake-case key, and dates go through dateToJson. Nested values such as the
 * environment, the range and the file list use their own to_json overloads. The manifest itself is
 * only written, never read.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticManifest.hpp"

#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const DiagnosticManifest::File& value) {
  // The three key texts are the file-entry format that from_json expects to read back.
  json = Json{{"bytes", value.bytes}, {"name", value.name}, {"sha256", value.sha256}};
}

void from_json(const Json& json, DiagnosticManifest::File& value) {
  value.bytes = json::read<std::int64_t>(json, "bytes");
  value.name = json::read<std::string>(json, "name");
  value.sha256 = json::read<std::string>(json, "sha256");
}

void to_json(Json& json, const DiagnosticManifest& value) {
  // The value starts as an empty object so that the optional keys can be added conditionally.
  json = Json::object();
  // An unset date is omitted rather than written as null.
  if (value.actualEnd) json["actual_end"] = dateToJson(*value.actualEnd);
  if (value.actualStart) json["actual_start"] = dateToJson(*value.actualStart);
  json["coverage_policy"] = value.coveragePolicy;
  json["cutoff"] = value.cutoff;
  json["detail_sample_divisor"] = value.detailSampleDivisor;
  json["dropped"] = value.dropped;
  json["dropped_count_scope"] = value.droppedCountScope;
  json["environment"] = value.environment;
  json["events"] = value.events;
  json["export_id"] = value.exportID;
  // Entries are written in vector order, which the header gives as archive order.
  json["files"] = value.files;
  json["generated_at"] = dateToJson(value.generatedAt);
  json["incomplete_spans"] = value.incompleteSpans;
  json["journal_limit_bytes"] = value.journalLimitBytes;
  json["journal_status"] = value.journalStatus;
  json["partial"] = value.partial;
  json["pending_unflushed"] = value.pendingUnflushed;
  json["policy_version"] = value.policyVersion;
  json["recovered_lines"] = value.recoveredLines;
  json["requested_range"] = value.requestedRange;
  json["retention_days"] = value.retentionDays;
  json["run_i_ds"] = value.runIDs;
  json["schema_version"] = value.schemaVersion;
  json["system_log_omitted"] = value.systemLogOmitted;
  json["system_log_status"] = value.systemLogStatus;
  json["temporary_export_limit_bytes"] = value.temporaryExportLimitBytes;
  json["truncated"] = value.truncated;
}

}  // namespace orvane
