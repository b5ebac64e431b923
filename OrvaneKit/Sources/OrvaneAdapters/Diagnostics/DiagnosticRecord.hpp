#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneAdapters/Diagnostics/DiagnosticEncoder.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// One diagnostics event as the system keeps it: numbered within its run and
// stamped with the wall-clock time at which the journal accepted it. It is
// written as one line of newline-delimited JSON (the record line): snake-case
// member names, sorted, compact, at most kMaxLineBytes bytes.
struct DiagnosticRecord {
  static constexpr std::int64_t kSchemaVersion = 1;
  // The longest JSON text of one record line, without its line feed.
  static constexpr std::size_t kMaxLineBytes = 1024;

  std::int64_t schemaVersion = kSchemaVersion;
  UUID runID;
  std::uint64_t sequence = 0;
  // Kept with its fraction in memory; the line cuts it to the whole second.
  std::chrono::system_clock::time_point wallTimeUTC{};
  DiagnosticEvent event;

  DiagnosticRecord() = default;
  DiagnosticRecord(UUID runID, std::uint64_t sequence,
                   std::chrono::system_clock::time_point wallTimeUTC, DiagnosticEvent event);

  // "<run identifier in upper case>:<sequence>": names the record across the
  // journal, the export and the system log.
  std::string recordID() const;

  // The JSON text of the record line, without its line feed.
  std::string encodeLine(DiagnosticEncoder& encoder) const;

  // Reads one record line (the bytes between two line feeds). Gives none for
  // a line longer than kMaxLineBytes, one that is not a record (missing or
  // mistyped member, number out of range, unknown enumeration text, bad UUID
  // or date) and one whose schema version is not 1. Never throws.
  static std::optional<DiagnosticRecord> decodeLine(std::string_view line);

  friend bool operator==(const DiagnosticRecord&, const DiagnosticRecord&) = default;
};

// The in-memory coding names: "schemaVersion", "runId", "sequence",
// "wallTimeUtc", "event". The line converts them to snake case.
void to_json(Json& json, const DiagnosticRecord& value);
void from_json(const Json& json, DiagnosticRecord& value);

}  // namespace orvane
