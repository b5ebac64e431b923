/*
 * Converts a DiagnosticRecord to and from its JSON record line. to_json and from_json map the
 * members under camel-case names, encodeLine hands that JSON to the encoder, and decodeLine
 * reverses the path: it parses, renames members to camel case, reads the record and checks its
 * schema version.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"

#include <utility>

#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

DiagnosticRecord::DiagnosticRecord(UUID runID, std::uint64_t sequence,
                                   std::chrono::system_clock::time_point wallTimeUTC,
                                   DiagnosticEvent event)
    : runID(runID), sequence(sequence), wallTimeUTC(wallTimeUTC), event(std::move(event)) {}

std::string DiagnosticRecord::recordID() const {
  // For sequence 42 the result is the run UUID's description, a colon, then "42".
  return runID.description() + ":" + std::to_string(sequence);
}

std::string DiagnosticRecord::encodeLine(DiagnosticEncoder& encoder) const {
  return encoder.encode(Json(*this));
}

std::optional<DiagnosticRecord> DiagnosticRecord::decodeLine(std::string_view line) {
  // The size limit is checked before any parsing, so an oversized line is refused without the
  // parse cost.
  if (line.size() > kMaxLineBytes) return std::nullopt;
  try {
    // camelCaseMembers renames the line's snake-case members to the names from_json reads, for
    // example "run_id" to "runId".
    auto record = json::as<DiagnosticRecord>(camelCaseMembers(parseJson(line)));
    // A record that reads completely but has another schema version is still refused.
    if (record.schemaVersion != kSchemaVersion) return std::nullopt;
    return record;
  } catch (const JsonDecodingError&) {
    return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

void to_json(Json& json, const DiagnosticRecord& value) {
  json = Json::object();
  json["schemaVersion"] = value.schemaVersion;
  json["runId"] = value.runID;
  json["sequence"] = value.sequence;
  json["wallTimeUtc"] = dateToJson(value.wallTimeUTC);
  json["event"] = value.event;
}

void from_json(const Json& json, DiagnosticRecord& value) {
  value.schemaVersion = json::read<std::int64_t>(json, "schemaVersion");
  value.runID = json::read<UUID>(json, "runId");
  value.sequence = json::read<std::uint64_t>(json, "sequence");
  value.wallTimeUTC = json::read<std::chrono::system_clock::time_point>(json, "wallTimeUtc");
  value.event = json::read<DiagnosticEvent>(json, "event");
}

}  // namespace orvane
