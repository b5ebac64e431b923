#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticSpan.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStamp.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// The port through which every service reports its traced operations: a
// copyable record of four functions and nothing else. The functions may be
// called from any thread, concurrently. A service never knows where its
// events go; an adapter that records events hands out its port as such a
// record, and the tool hands every service the disabled port.
struct Diagnostics {
  using IsEnabled = std::function<bool()>;
  using Now = std::function<std::uint64_t()>;
  // (operation, parent context, origin, metrics) → span.
  using BeginImpl = std::function<std::shared_ptr<DiagnosticSpan>(
      DiagnosticOperation, const std::optional<TraceContext>&, DiagnosticOrigin,
      const DiagnosticMetrics&)>;
  // (operation, context, origin, outcome, metrics).
  using EmitImpl =
      std::function<void(DiagnosticOperation, const std::optional<TraceContext>&, DiagnosticOrigin,
                         std::optional<DiagnosticOutcome>, const DiagnosticMetrics&)>;
  using Sink = std::function<void(const DiagnosticEvent&)>;

  IsEnabled isEnabled;  // whether events are wanted now; may change between calls
  Now now;              // the port's monotonic clock in nanoseconds
  BeginImpl beginImpl;
  EmitImpl emitImpl;

  // The disabled port.
  Diagnostics();

  Diagnostics(IsEnabled isEnabled, Now now, BeginImpl beginImpl, EmitImpl emitImpl);

  // An always-enabled port that turns begins, ends and emissions into events
  // handed to `sink` in the calling thread: a span's context is the child of
  // its parent (or a new root), its finished event carries the measured
  // duration, and an emission without a context starts a new trace.
  Diagnostics(Now now, Sink sink);

  // Never enabled, clock at 0, begins give the inert span, emissions vanish.
  // Holds no allocation.
  static Diagnostics disabled();

  // The span that beginImpl gives when the port is enabled, else the inert
  // span. `context` is the parent.
  std::shared_ptr<DiagnosticSpan> begin(DiagnosticOperation operation,
                                        const std::optional<TraceContext>& context,
                                        DiagnosticOrigin origin,
                                        const DiagnosticMetrics& metrics = {}) const;

  // Records one standalone event when the port is enabled.
  void emit(DiagnosticOperation operation, const std::optional<TraceContext>& context,
            DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome = std::nullopt,
            const DiagnosticMetrics& metrics = {}) const;

  // A reading of the clock with `context`, when the port is enabled.
  std::optional<DiagnosticStamp> stamp(const std::optional<TraceContext>& context) const;

  // Nanoseconds from the stamp to now; 0 when the clock reads earlier.
  std::uint64_t elapsed(const DiagnosticStamp& since) const;

  // Runs `body` inside a span of `operation` begun under the current trace
  // context, with the span's context bound to the thread while it runs. A
  // body that returns ends the span with the outcome that `outcomeOf` gives
  // for its result (called with no argument for a void body); a body that
  // throws fails the span with the error, which is rethrown unchanged. The
  // metrics go to the begin only; the end carries empty metrics. With the
  // port disabled the body runs directly: no span, no binding.
  template <class Outcome, class Body>
  std::invoke_result_t<Body&> trace(DiagnosticOperation operation, DiagnosticOrigin origin,
                                    const DiagnosticMetrics& metrics, Outcome&& outcomeOf,
                                    Body&& body) const {
    using Result = std::invoke_result_t<Body&>;
    if (!isEnabled()) return std::invoke(body);
    auto parent = TraceContext::current();
    std::shared_ptr<DiagnosticSpan> span;
    if (isEnabled()) span = beginImpl(operation, parent, origin, metrics);
    if (!span) span = DiagnosticSpan::inert();
    if constexpr (std::is_void_v<Result>) {
      runTraced(*span, body);
      span->end(std::invoke(outcomeOf), {}, std::nullopt);
    } else {
      Result result = runTraced(*span, body);
      span->end(std::invoke(outcomeOf, std::as_const(result)), {}, std::nullopt);
      return result;
    }
  }

  // trace with every successful result counting as `success`.
  template <class Body>
  std::invoke_result_t<Body&> trace(DiagnosticOperation operation, DiagnosticOrigin origin,
                                    const DiagnosticMetrics& metrics, Body&& body) const {
    return trace(operation, origin, metrics, AlwaysSuccess{}, std::forward<Body>(body));
  }

  template <class Body>
  std::invoke_result_t<Body&> trace(DiagnosticOperation operation, DiagnosticOrigin origin,
                                    Body&& body) const {
    return trace(operation, origin, DiagnosticMetrics{}, AlwaysSuccess{}, std::forward<Body>(body));
  }

 private:
  struct AlwaysSuccess {
    template <class... Args>
    DiagnosticOutcome operator()(const Args&...) const {
      return DiagnosticOutcome::success;
    }
  };

  template <class Body>
  static std::invoke_result_t<Body&> runTraced(DiagnosticSpan& span, Body& body) {
    try {
      TaskContext::TraceScope scope(span.context());
      return std::invoke(body);
    } catch (const std::exception& error) {
      span.fail(error);
      throw;
    } catch (...) {
      // Not an exception type of ours or the library's: classify as unknown
      // and let it pass unchanged.
      span.end(DiagnosticOutcome::failed, {}, DiagnosticFailure::unknown);
      throw;
    }
  }
};

}  // namespace orvane
