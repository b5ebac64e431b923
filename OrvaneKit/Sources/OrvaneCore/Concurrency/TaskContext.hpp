#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// What travels with a piece of work: its stop token, the trace context of the
// span it runs under and the origin of the request it serves.
//
// The current context is per thread and set only by the RAII scopes below, so
// that a binding covers exactly a body and is restored on every exit, also by
// an exception. A plain thread starts with an empty context. Whoever hands
// work to another thread (a pool, the HID thread, a stream producer) captures
// the context where the work is made and runs the work under it with bind().
struct TaskContext {
  std::stop_token stopToken;
  std::optional<TraceContext> traceContext;
  std::optional<DiagnosticOrigin> origin;

  // The context of the work running on this thread.
  static const TaskContext& current() noexcept;

  // A copy of the current context, to be carried to another thread.
  static TaskContext capture() { return current(); }

  // RAII bindings, defined below: Scope makes a whole context current;
  // TraceScope, OriginScope and StopScope set one member. Each restores what
  // it replaced when it ends, so scopes nest.
  class Scope;
  class TraceScope;
  class OriginScope;
  class StopScope;

  // Wraps `work` so that, wherever it is called, it runs with this context
  // current; the calling thread's own context is restored afterwards.
  template <class F>
  auto bind(F&& work) const&;

  // The type-erased form for queues of plain work items.
  std::function<void()> bind(std::function<void()> work) const&;

  // Captures the current context and binds `work` to it.
  template <class F>
  static auto bindCurrent(F&& work);

  friend bool operator==(const TaskContext& a, const TaskContext& b) {
    return a.stopToken == b.stopToken && a.traceContext == b.traceContext && a.origin == b.origin;
  }
};

// Makes `context` current for the scope's lifetime; the previous context is
// restored when the scope ends. Scopes nest.
class TaskContext::Scope {
 public:
  explicit Scope(TaskContext context);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  TaskContext previous_;
};

// Sets only the trace context for the scope's lifetime (none clears it).
class TaskContext::TraceScope {
 public:
  explicit TraceScope(std::optional<TraceContext> context) noexcept;
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  std::optional<TraceContext> previous_;
};

// Sets only the origin for the scope's lifetime (none clears it).
class TaskContext::OriginScope {
 public:
  explicit OriginScope(std::optional<DiagnosticOrigin> origin) noexcept;
  ~OriginScope();
  OriginScope(const OriginScope&) = delete;
  OriginScope& operator=(const OriginScope&) = delete;

 private:
  std::optional<DiagnosticOrigin> previous_;
};

// Sets only the stop token for the scope's lifetime.
class TaskContext::StopScope {
 public:
  explicit StopScope(std::stop_token token) noexcept;
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  std::stop_token previous_;
};

template <class F>
auto TaskContext::bind(F&& work) const& {
  return [context = *this, work = std::forward<F>(work)](auto&&... args) mutable -> decltype(auto) {
    Scope scope(context);
    return std::invoke(work, std::forward<decltype(args)>(args)...);
  };
}

template <class F>
auto TaskContext::bindCurrent(F&& work) {
  // Bound straight from the thread's context: copying it once into the
  // wrapper, with no temporary in between.
  return current().bind(std::forward<F>(work));
}

}  // namespace orvane
