#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"

namespace orvane {

// The records of one export range, as the journal hands them to the exporter.
struct DiagnosticJournalSnapshot {
  std::vector<DiagnosticRecord> records;  // ordered by run identifier, then sequence
  std::uint64_t cutoff = 0;         // the journal's last sequence when the snapshot was asked for
  std::uint64_t dropped = 0;        // the journal's dropped count at the time of the snapshot
  std::int64_t recoveredLines = 0;  // damaged lines met: cut off at start-up or unreadable
  // The range may lack records: evicted from disk, a limit reached, a segment
  // too large to read, or the disk unreadable.
  bool truncated = false;

  friend bool operator==(const DiagnosticJournalSnapshot&,
                         const DiagnosticJournalSnapshot&) = default;
};

// The span of wall time a range covers, in seconds, counted back from the
// moment the snapshot reads the clock: 900 for recent, 86,400 for day, none
// for currentRun (which selects by run identifier instead).
std::optional<double> diagnosticRangeWindow(DiagnosticRange range);

}  // namespace orvane
