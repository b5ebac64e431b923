#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"

#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

namespace {

// Made on the posting thread: the schedule span starts there, and the body
// runs under the poster's origin and trace context, traced as hidExecution.
EventLoop::Work traced(const std::shared_ptr<const Diagnostics>& diagnostics,
                       EventLoop::Work body) {
  const auto traceContext = TraceContext::current();
  const auto origin = currentDiagnosticOrigin();
  auto schedule = diagnostics->begin(DiagnosticOperation::hidSchedule, traceContext,
                                     origin.value_or(DiagnosticOrigin::background));
  if (!schedule) schedule = DiagnosticSpan::inert();
  return [diagnostics, schedule, origin, traceContext, body = std::move(body)] {
    schedule->end(DiagnosticOutcome::success);
    TaskContext::OriginScope originScope(origin);
    TaskContext::TraceScope traceScope(traceContext);
    diagnostics->trace(DiagnosticOperation::hidExecution, currentDiagnosticOriginOrBackground(),
                       DiagnosticMetrics{}, body);
  };
}

}  // namespace

HidrawEventLoop::HidrawEventLoop(std::string name, Diagnostics diagnostics)
    : diagnostics_(std::make_shared<const Diagnostics>(std::move(diagnostics))),
      loop_(std::move(name), [diagnostics = diagnostics_](EventLoop::Work body) {
        return traced(diagnostics, std::move(body));
      }) {}

}  // namespace orvane
