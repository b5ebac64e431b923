#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticPhase.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// One record log line read back from the process's own log: only what the
// line's fixed form carries, plus the time at which the line was logged.
struct SafeSystemLog {
  std::string recordID;  // "<run>:<sequence>", as written in the line
  DiagnosticOperation operation = DiagnosticOperation::launch;
  DiagnosticPhase phase = DiagnosticPhase::summary;
  UUID traceID;
  UUID spanID;
  std::optional<DiagnosticOutcome> outcome;  // absent for "none"
  std::optional<DiagnosticFailure> failure;
  std::uint64_t durationNs = 0;
  std::chrono::system_clock::time_point wallTimeUTC;  // when the line was logged

  friend bool operator==(const SafeSystemLog&, const SafeSystemLog&) = default;
};

// The line of "system-log.ndjson" (without its line feed): snake-case members
// in sorted order, "outcome" and "failure" only when set, the date in whole
// seconds.
void to_json(Json& json, const SafeSystemLog& value);
void from_json(const Json& json, SafeSystemLog& value);

}  // namespace orvane
