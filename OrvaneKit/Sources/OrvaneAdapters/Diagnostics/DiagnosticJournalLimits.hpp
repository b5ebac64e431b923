#pragma once

#include <cstdint>

namespace orvane {

// The bounds of the diagnostic journal: its two in-memory rings, its segment
// files on disk and the snapshots it hands to the exporter.
struct DiagnosticJournalLimits {
  std::int64_t normalCapacity = 2048;       // most routine records held in memory
  std::int64_t importantCapacity = 256;     // most important records held in memory
  std::int64_t segmentBytes = 4'194'304;    // largest size of one segment file
  std::int64_t totalBytes = 33'554'432;     // byte budget of all segment files
  double retention = 604'800.0;             // seconds after which a segment is deleted
  std::int64_t snapshotRecords = 10'000;    // most records in one snapshot
  std::int64_t snapshotBytes = 16'777'216;  // most line bytes read for one snapshot

  friend bool operator==(const DiagnosticJournalLimits&, const DiagnosticJournalLimits&) = default;
};

}  // namespace orvane
