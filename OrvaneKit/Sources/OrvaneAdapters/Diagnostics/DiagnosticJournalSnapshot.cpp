/*
 * Gives each export range the span of wall time its snapshot reads back over; currentRun has none
 * because it selects by run.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalSnapshot.hpp"

namespace orvane {

std::optional<double> diagnosticRangeWindow(DiagnosticRange range) {
  switch (range) {
    case DiagnosticRange::recent:
      return 900.0;
    case DiagnosticRange::day:
      return 86'400.0;
    case DiagnosticRange::currentRun:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orvane
