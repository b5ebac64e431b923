#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticSpan.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStamp.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// What a key-event stream reports about itself: one keyCapture span for the
// stream's whole life (with a device session of its own), a stamp per
// captured key event, a keyDecode event per decoded report and a keyStream
// event per element offered to the stream. Copies share the one span, which
// ends once whichever copy ends it; if no copy ends it, its release ends it as
// abandoned.
struct KeyCaptureDiagnostics {
  Diagnostics diagnostics;
  std::shared_ptr<DiagnosticSpan> capture;  // the inert span when diagnostics were off

  // Begins the capture span under the current trace context and origin.
  explicit KeyCaptureDiagnostics(Diagnostics diagnostics);

  // When a key event is captured: a reading of the clock with the capture
  // span's context, or none while diagnostics are off.
  std::optional<DiagnosticStamp> stamp() const;

  // After a report was decoded, with the stamp taken at its capture.
  void recordDecode(const std::optional<DiagnosticStamp>& stamp) const;

  // After each element was offered to the stream, with what its yield
  // answered: only `dropped` counts as a loss.
  void recordYield(YieldResult result) const;

  // When the stream ends without error: `stopped` when its consumer stopped
  // it, `disconnected` when its keyboard went away.
  void finish(DiagnosticOutcome outcome) const;

  // When the stream ends with an error.
  void fail(const std::exception& error) const;
};

}  // namespace orvane
