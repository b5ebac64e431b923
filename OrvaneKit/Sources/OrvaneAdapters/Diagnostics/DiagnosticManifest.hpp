#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticEnvironment.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// "manifest.json" of a diagnostic export: what was asked for, which records
// and runs the archive holds, how complete it is, the limits that applied,
// the producing application, and the size and SHA-256 of every other file.
struct DiagnosticManifest {
  struct File {
    std::string name;
    std::int64_t bytes = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits

    friend bool operator==(const File&, const File&) = default;
  };

  std::int64_t schemaVersion = 1;
  std::int64_t policyVersion = 1;
  double retentionDays = 7;
  std::int64_t journalLimitBytes = 0;
  std::int64_t temporaryExportLimitBytes = 0;
  std::uint64_t detailSampleDivisor = 1;
  std::string droppedCountScope = "current_run";
  std::string coveragePolicy = "best_effort_with_persisted_eviction_marker";
  UUID exportID;
  DiagnosticEnvironment environment;
  DiagnosticRange requestedRange = DiagnosticRange::recent;
  std::chrono::system_clock::time_point generatedAt{};
  std::optional<std::chrono::system_clock::time_point> actualStart;
  std::optional<std::chrono::system_clock::time_point> actualEnd;
  std::vector<UUID> runIDs;  // sorted by their text
  std::uint64_t cutoff = 0;
  std::int64_t events = 0;
  std::uint64_t dropped = 0;
  std::int64_t pendingUnflushed = 0;
  std::int64_t recoveredLines = 0;
  std::int64_t incompleteSpans = 0;
  bool truncated = false;
  bool partial = false;
  std::string journalStatus;    // "available", "partial" or "unavailable"
  std::string systemLogStatus;  // the system-log snapshot's status or "not_requested"
  std::int64_t systemLogOmitted = 0;
  std::vector<File> files;  // every other entry of the archive, in archive order

  friend bool operator==(const DiagnosticManifest&, const DiagnosticManifest&) = default;
};

// Snake-case members ("run_i_ds" for runIDs, as the diagnostic files' one
// naming rule gives it); the two optional dates only when set.
void to_json(Json& json, const DiagnosticManifest::File& value);
void from_json(const Json& json, DiagnosticManifest::File& value);
void to_json(Json& json, const DiagnosticManifest& value);

}  // namespace orvane
