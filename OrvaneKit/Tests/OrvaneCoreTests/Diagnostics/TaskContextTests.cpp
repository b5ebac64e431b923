/*
 * Tests TaskContext, the per-thread binding of a stop token, a trace context and an origin. Each
 * scope sets a value and restores the previous one when it is destroyed, including during
 * exception unwinding. capture and bindCurrent copy the current binding, so work run on another
 * thread sees it for the length of the call.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "OrvaneCore/Concurrency/TaskContext.hpp"

using namespace orvane;

// With nothing bound, trace and origin are empty, the origin falls back to background, and the
// default stop token cannot be stopped.
TEST(TaskContext, EmptyOutsideAnyBinding) {
  EXPECT_FALSE(TaskContext::current().traceContext);
  EXPECT_FALSE(TraceContext::current());
  EXPECT_FALSE(currentDiagnosticOrigin());
  EXPECT_EQ(currentDiagnosticOriginOrBackground(), DiagnosticOrigin::background);
  EXPECT_FALSE(TaskContext::current().stopToken.stop_possible());
}

// Each scope restores exactly what it replaced, so values come back in reverse order, and trace
// scopes and origin scopes work independently.
TEST(TaskContext, NestedScopesRestoreTheOuterValues) {
  auto outer = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  auto inner = TraceContext::make(outer, DiagnosticOrigin::app);
  {
    TaskContext::TraceScope outerScope(outer);
    TaskContext::OriginScope originScope(DiagnosticOrigin::automation);
    EXPECT_EQ(TraceContext::current(), outer);
    {
      TaskContext::TraceScope innerScope(inner);
      TaskContext::OriginScope innerOrigin(DiagnosticOrigin::menuBar);
      EXPECT_EQ(TraceContext::current(), inner);
      EXPECT_EQ(currentDiagnosticOrigin(), DiagnosticOrigin::menuBar);
      {
        // Binding none hides the outer values for the scope.
        TaskContext::TraceScope cleared(std::nullopt);
        TaskContext::OriginScope clearedOrigin(std::nullopt);
        EXPECT_FALSE(TraceContext::current());
        EXPECT_EQ(currentDiagnosticOriginOrBackground(), DiagnosticOrigin::background);
      }
      EXPECT_EQ(TraceContext::current(), inner);
    }
    EXPECT_EQ(TraceContext::current(), outer);
    EXPECT_EQ(currentDiagnosticOrigin(), DiagnosticOrigin::automation);
  }
  EXPECT_FALSE(TraceContext::current());
  EXPECT_FALSE(currentDiagnosticOrigin());
}

// A whole-context Scope stacks with the member scopes, and an OriginScope changes only the origin,
// leaving the trace in place. The bound token shares the stop state of source, so a later
// request_stop is visible through current.
TEST(TaskContext, WholeContextScopeNestsWithMemberScopes) {
  std::stop_source source;
  TaskContext context{source.get_token(), TraceContext::make(std::nullopt, DiagnosticOrigin::app),
                      DiagnosticOrigin::firmware};
  {
    TaskContext::Scope scope(context);
    EXPECT_EQ(TaskContext::current(), context);
    {
      TaskContext::OriginScope origin(DiagnosticOrigin::profile);
      EXPECT_EQ(currentDiagnosticOrigin(), DiagnosticOrigin::profile);
      EXPECT_EQ(TaskContext::current().traceContext, context.traceContext);
      TaskContext::Scope empty(TaskContext{});
      EXPECT_EQ(TaskContext::current(), TaskContext{});
    }
    EXPECT_EQ(TaskContext::current(), context);
    source.request_stop();
    EXPECT_TRUE(TaskContext::current().stopToken.stop_requested());
  }
  EXPECT_EQ(TaskContext::current(), TaskContext{});
}

// Both scopes' destructors run as the exception unwinds, leaving the empty context behind.
TEST(TaskContext, ScopesRestoreWhenTheBodyThrows) {
  auto context = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  EXPECT_THROW(
      {
        TaskContext::Scope scope(TaskContext{{}, context, DiagnosticOrigin::keytest});
        TaskContext::TraceScope inner(TraceContext::make(context, DiagnosticOrigin::app));
        throw std::runtime_error("body failed");
      },
      std::runtime_error);
  EXPECT_EQ(TaskContext::current(), TaskContext{});
}

// A new thread starts with nothing bound, so capture there returns TaskContext{}. bindCurrent
// wraps a callable so it runs under the context captured at bind time and forwards its argument
// and result (41 gives 42). Afterwards it restores the thread's own context, which here has origin
// background and no trace.
TEST(TaskContext, AnotherThreadSeesNothingUnlessTheWorkIsBound) {
  auto trace = TraceContext::make(std::nullopt, DiagnosticOrigin::menuBar);
  std::stop_source source;
  TaskContext::Scope scope(TaskContext{source.get_token(), trace, DiagnosticOrigin::menuBar});

  TaskContext unbound{};
  unbound.origin = DiagnosticOrigin::app;  // overwritten below
  std::thread([&] { unbound = TaskContext::capture(); }).join();
  EXPECT_EQ(unbound, TaskContext{});

  TaskContext seen;
  TaskContext afterwards{{}, trace, DiagnosticOrigin::app};
  auto work = TaskContext::bindCurrent([&](int plus) {
    seen = TaskContext::current();
    return plus + 1;
  });
  std::thread([&] {
    // The thread's own context comes back after the bound work.
    TaskContext::OriginScope own(DiagnosticOrigin::background);
    EXPECT_EQ(work(41), 42);
    afterwards = TaskContext::current();
  }).join();
  EXPECT_EQ(seen, TaskContext::current());
  EXPECT_EQ(afterwards.origin, DiagnosticOrigin::background);
  EXPECT_FALSE(afterwards.traceContext);

  // The type-erased form, captured now and run after the scope changed.
  std::optional<DiagnosticOrigin> erasedOrigin;
  // capture() snapshots the menuBar origin here, so the profile scope opened later on this thread
  // does not reach the erased work.
  std::function<void()> erased = TaskContext::capture().bind(
      std::function<void()>([&] { erasedOrigin = currentDiagnosticOrigin(); }));
  {
    TaskContext::OriginScope changed(DiagnosticOrigin::profile);
    std::thread(erased).join();
  }
  EXPECT_EQ(erasedOrigin, DiagnosticOrigin::menuBar);

  // The stop token travels with the work.
  bool stopSeen = false;
  // The bound token shares the stop state of source, so a stop requested after binding but before
  // the work runs is still seen.
  auto check = TaskContext::bindCurrent(
      [&] { stopSeen = TaskContext::current().stopToken.stop_requested(); });
  source.request_stop();
  std::thread(check).join();
  EXPECT_TRUE(stopSeen);
}
