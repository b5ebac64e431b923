/*
 * Keeps each thread's current context in a thread-local that the scopes swap. Each constructor
 * saves what it replaces, either the whole context or one member, and installs the new value. Each
 * destructor puts the saved value back, so bindings unwind in reverse order. `bind` copies a
 * context into the wrapper, which opens a `Scope` around every call.
 */
#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

namespace {
thread_local TaskContext threadContext;
}  // namespace

const TaskContext& TaskContext::current() noexcept { return threadContext; }

// `previous_` is initialized from the thread-local before the body runs, so the old context is
// saved before the new one overwrites it.
TaskContext::Scope::Scope(TaskContext context) : previous_(std::move(threadContext)) {
  threadContext = std::move(context);
}

TaskContext::Scope::~Scope() { threadContext = std::move(previous_); }

TaskContext::TraceScope::TraceScope(std::optional<TraceContext> context) noexcept
    : previous_(threadContext.traceContext) {
  threadContext.traceContext = context;
}

TaskContext::TraceScope::~TraceScope() { threadContext.traceContext = previous_; }

TaskContext::OriginScope::OriginScope(std::optional<DiagnosticOrigin> origin) noexcept
    : previous_(threadContext.origin) {
  threadContext.origin = origin;
}

TaskContext::OriginScope::~OriginScope() { threadContext.origin = previous_; }

TaskContext::StopScope::StopScope(std::stop_token token) noexcept
    : previous_(std::move(threadContext.stopToken)) {
  threadContext.stopToken = std::move(token);
}

TaskContext::StopScope::~StopScope() { threadContext.stopToken = std::move(previous_); }

std::function<void()> TaskContext::bind(std::function<void()> work) const& {
  // The context is held by value, so the wrapper may run later, on another thread and more than
  // once, each time under the same context.
  return [context = *this, work = std::move(work)] {
    Scope scope(context);
    work();
  };
}

}  // namespace orvane
