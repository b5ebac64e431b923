#pragma once

#include <chrono>
#include <cstdint>

#include "OrvaneAdapters/Diagnostics/DiagnosticJournalLimits.hpp"

namespace orvane {

// The one configuration value of the diagnostics runtime: the policy's
// lifetimes, sampling and rate limits, the journal's limits and the export
// files' limits. Every field has its default; the application uses the
// all-defaults value. Values are taken without validation.
struct DiagnosticPolicyConfiguration {
  DiagnosticJournalLimits journal{};
  std::chrono::nanoseconds detailedDuration = std::chrono::minutes(15);
  std::chrono::nanoseconds profileDuration = std::chrono::minutes(10);
  std::uint64_t detailSampleDivisor = 64;  // one sampled event in this many passes
  std::int64_t tracesPerWindow = 128;      // distinct traces admitted per window
  std::int64_t samplesPerTrace = 256;      // events admitted per trace per window
  std::int64_t failuresPerOperation = 30;  // failure records per operation per window
  std::int64_t exportBytes = 20'971'520;   // byte limit of an export archive
  double exportRetention = 86'400.0;       // seconds an export archive is kept
  std::chrono::nanoseconds exportTimeout = std::chrono::seconds(30);  // what an export may take

  friend bool operator==(const DiagnosticPolicyConfiguration&,
                         const DiagnosticPolicyConfiguration&) = default;
};

}  // namespace orvane
