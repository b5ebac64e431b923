#pragma once

#include <cstdint>
#include <string_view>

#include "OrvaneCore/Support/ApplicationIdentifier.hpp"

namespace orvane {

// The application's identifier in the system log: the journal's
// SYSLOG_IDENTIFIER of every line the diagnostics write, and the prefix of
// their queue labels.
inline constexpr std::string_view kDiagnosticLogIdentifier = kApplicationIdentifier;

// The three levels the diagnostics write at. `standard` is the level between
// the two, which the journal calls notice.
enum class SystemLogLevel { error, standard, debug };

std::string_view toString(SystemLogLevel level);

// Where the diagnostics write their lines: one line per call, under a
// category of the application. Implementations are safe to call from any
// thread and never throw.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void write(std::string_view category, SystemLogLevel level,
                     std::string_view message) noexcept = 0;
};

// Signpost intervals around recorded spans. Off unless a tracer is attached:
// the sink asks isEnabled() before it does any signpost work.
class SignpostTracer {
 public:
  virtual ~SignpostTracer() = default;
  virtual bool isEnabled() const noexcept = 0;
  // Begins an interval and returns its identifier for the end.
  virtual std::uint64_t beginInterval(std::string_view name, std::string_view message) noexcept = 0;
  virtual void endInterval(std::uint64_t interval, std::string_view name,
                           std::string_view message) noexcept = 0;
};

}  // namespace orvane
