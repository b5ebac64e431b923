#pragma once

// The record log line: the one line per recorded event that the diagnostics
// sink writes to the system log, and that an export reads back from the
// process's own log. Its form is fixed:
//
//   record=<run>:<sequence> op=<operation> phase=<phase> trace=<UUID>
//   span=<UUID> outcome=<outcome|none> [failure=<failure>] duration_ns=<n>
//
// (one line, fields separated by single spaces; "failure=" only when the
// event has a failure). Every value is an enumeration text, a UUID or a
// decimal number, so the line is ASCII.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneAdapters/Diagnostics/SafeSystemLog.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"

namespace orvane {

inline constexpr std::size_t kDiagnosticLogCategoryCount = 10;

// The category of the system log under which an operation's lines go.
std::string_view diagnosticLogCategory(DiagnosticOperation operation);

// The ten categories, in the order of their first operation.
const std::array<std::string_view, kDiagnosticLogCategoryCount>& diagnosticLogCategories();

// The fixed name of an operation's signpost intervals.
std::string_view diagnosticSignpostName(DiagnosticOperation operation);

// Error with a failure; standard for an important event; debug otherwise.
SystemLogLevel diagnosticLogLevel(const DiagnosticEvent& event);

// The record log line of `event` recorded as `recordID`.
std::string formatDiagnosticLogLine(std::string_view recordID, const DiagnosticEvent& event);

// Reads a record log line back, logged at `date`: none unless it is at most
// `maximumBytes` long, has exactly the seven keys (and maybe "failure") once
// each with valid values, and names a record of run `runID` with a sequence
// of at most `cutoff`. Pieces are split at spaces (runs of spaces count as
// one), each at its first "=".
std::optional<SafeSystemLog> parseDiagnosticLogLine(std::string_view message,
                                                    std::chrono::system_clock::time_point date,
                                                    const UUID& runID, std::uint64_t cutoff,
                                                    std::size_t maximumBytes = 2'047);

}  // namespace orvane
