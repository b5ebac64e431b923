#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"

namespace orvane {

// A snapshot of the diagnostics runtime's state, shown by the diagnostics
// screen.
struct DiagnosticStatus {
  DiagnosticMode mode = DiagnosticMode::standard;
  std::optional<std::chrono::system_clock::time_point> expiresAt;  // temporary modes only
  std::uint64_t recorded = 0;                                      // events recorded in this run
  std::uint64_t dropped = 0;                                       // events dropped in this run
  std::int64_t pending = 0;       // records held in memory, not yet written
  std::int64_t storedBytes = 0;   // bytes the journal's files take on disk
  bool storageAvailable = false;  // whether the journal can write to its directory

  friend bool operator==(const DiagnosticStatus&, const DiagnosticStatus&) = default;
};

}  // namespace orvane
