/*
 * Exercises the diagnostics port and its spans: the disabled port, the single-end rule of
 * DiagnosticSpan, the event sink seen through RecordingDiagnostics, and trace, which wraps a body
 * in a span. A span reports through an end function that end, fail or the span's release can
 * trigger, and only the first of these counts. The recorder turns each begin and end into began
 * and finished events, stamped with a clock the test sets by hand. TaskContext scopes hold the
 * current trace and origin, and trace nests spans by reading that binding and rebinding it around
 * the body.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "Support/RecordingDiagnostics.hpp"

using namespace orvane;
using orvane::testing::RecordingDiagnostics;

namespace {

// Collects every call to a span's end function as outcome, optional failure and metrics, so tests
// can count ends and inspect each one.
struct Recorded {
  std::vector<std::tuple<DiagnosticOutcome, std::optional<DiagnosticFailure>, DiagnosticMetrics>>
      ends;
};

// Builds a span with a fresh root context whose end function appends to recorded. The lambda holds
// the shared_ptr, so the record outlives the span, because release can run the end function when
// the span is destroyed.
std::shared_ptr<DiagnosticSpan> countingSpan(std::shared_ptr<Recorded> recorded) {
  return std::make_shared<DiagnosticSpan>(
      TraceContext::make(std::nullopt, DiagnosticOrigin::app),
      [recorded](DiagnosticOutcome outcome, std::optional<DiagnosticFailure> failure,
                 const DiagnosticMetrics& metrics) {
        recorded->ends.emplace_back(outcome, failure, metrics);
      });
}

}  // namespace

// A disabled port and a default-constructed Diagnostics both hand back the same shared inert span.
// That span has no context and ignores end and fail, so it never becomes completed. now and
// elapsed report 0, and stamp gives nothing.
TEST(DiagnosticsDisabled, DoesNothingAndAlwaysHandsOutTheInertSpan) {
  auto port = Diagnostics::disabled();
  EXPECT_FALSE(port.isEnabled());
  EXPECT_EQ(port.now(), 0u);
  auto span = port.begin(DiagnosticOperation::snapshot, std::nullopt, DiagnosticOrigin::app);
  EXPECT_EQ(span, DiagnosticSpan::inert());
  EXPECT_EQ(Diagnostics{}.begin(DiagnosticOperation::battery, std::nullopt, DiagnosticOrigin::app),
            span);
  EXPECT_FALSE(span->context());
  span->end(DiagnosticOutcome::success);
  span->fail(OrvaneError::disconnected());
  EXPECT_FALSE(span->isCompleted());
  port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app);
  EXPECT_FALSE(port.stamp(std::nullopt));
  EXPECT_EQ(port.elapsed(DiagnosticStamp{123, std::nullopt}), 0u);

  // trace runs the body directly and leaves the task's context alone.
  auto outer = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  TaskContext::TraceScope scope(outer);
  EXPECT_EQ(port.trace(DiagnosticOperation::presetIO, DiagnosticOrigin::app,
                       [] { return TraceContext::current(); }),
            outer);
}

// Whichever of end or fail runs first decides the outcome, and neither the second call nor the
// later release adds an end. fail maps the error, so deviceNotFound gives disconnected with a
// deviceNotFound failure, while end carries no failure.
TEST(DiagnosticSpan, EndsExactlyOnceWithTheFirstOutcome) {
  struct Case {
    const char* name;
    std::function<void(DiagnosticSpan&)> first;
    std::function<void(DiagnosticSpan&)> second;
    DiagnosticOutcome outcome;
    std::optional<DiagnosticFailure> failure;
  };
  // Passes count = 1 so that ends carrying metrics are exercised too.
  auto endWith = [](DiagnosticOutcome outcome) {
    return [outcome](DiagnosticSpan& span) { span.end(outcome, DiagnosticMetrics{.count = 1}); };
  };
  auto failWith = [](OrvaneError error) {
    return [error](DiagnosticSpan& span) { span.fail(error); };
  };
  std::vector<Case> cases{
      {"end twice", endWith(DiagnosticOutcome::success), endWith(DiagnosticOutcome::failed),
       DiagnosticOutcome::success, std::nullopt},
      {"fail after end", endWith(DiagnosticOutcome::noChange), failWith(OrvaneError::timeout("t")),
       DiagnosticOutcome::noChange, std::nullopt},
      {"end after fail", failWith(OrvaneError::deviceNotFound({})),
       endWith(DiagnosticOutcome::success), DiagnosticOutcome::disconnected,
       DiagnosticFailure::deviceNotFound},
      {"fail twice", failWith(OrvaneError::storage("s")), failWith(OrvaneError::timeout("t")),
       DiagnosticOutcome::failed, DiagnosticFailure::storage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorded = std::make_shared<Recorded>();
    {
      auto span = countingSpan(recorded);
      c.first(*span);
      c.second(*span);
      EXPECT_TRUE(span->isCompleted());
    }  // release after ending adds nothing
    // Exactly one recorded end shows that the destructor did not call the end function again after
    // an explicit end.
    ASSERT_EQ(recorded->ends.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded->ends[0]), c.outcome);
    EXPECT_EQ(std::get<1>(recorded->ends[0]), c.failure);
  }
}

// The end function runs only when the last owner lets go. Dropping one of two shared_ptrs records
// nothing, and dropping the last records abandoned with no failure and empty metrics.
TEST(DiagnosticSpan, ReleasedWithoutEndingIsAbandoned) {
  auto recorded = std::make_shared<Recorded>();
  auto span = countingSpan(recorded);
  auto copy = span;
  span.reset();
  EXPECT_TRUE(recorded->ends.empty());  // another reference still holds it
  copy.reset();
  ASSERT_EQ(recorded->ends.size(), 1u);
  EXPECT_EQ(std::get<0>(recorded->ends[0]), DiagnosticOutcome::abandoned);
  EXPECT_FALSE(std::get<1>(recorded->ends[0]));
  EXPECT_TRUE(std::get<2>(recorded->ends[0]).isEmpty());
}

// Four threads race end and fail on one span, repeated for 50 rounds to vary the interleavings.
// The counter must read 1 after release, so the first-call guard has to hold across threads and
// against the destructor.
TEST(DiagnosticSpan, ConcurrentEndsRunTheEndFunctionOnce) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> calls{0};
    // A span built with no context still calls its end function.
    auto span = std::make_shared<DiagnosticSpan>(
        std::nullopt, [&](DiagnosticOutcome, std::optional<DiagnosticFailure>,
                          const DiagnosticMetrics&) { calls.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([span, i] {
        if (i % 2) {
          span->end(DiagnosticOutcome::stopped);
        } else {
          span->fail(CancellationError{});
        }
      });
    }
    for (auto& thread : threads) thread.join();
    span.reset();
    EXPECT_EQ(calls.load(), 1);
  }
}

// Domain errors map to their own failure, CancellationError maps to cancelled, and any other
// exception maps to failed with unknown. Metrics stay empty in every case.
TEST(DiagnosticSpan, FailClassifiesTheError) {
  struct Case {
    std::function<void(DiagnosticSpan&)> fail;
    DiagnosticOutcome outcome;
    DiagnosticFailure failure;
  };
  std::vector<Case> cases{
      {[](DiagnosticSpan& s) { s.fail(OrvaneError::deviceNotFound({})); },
       DiagnosticOutcome::disconnected, DiagnosticFailure::deviceNotFound},
      {[](DiagnosticSpan& s) { s.fail(OrvaneError::storage("disk")); }, DiagnosticOutcome::failed,
       DiagnosticFailure::storage},
      {[](DiagnosticSpan& s) { s.fail(std::logic_error("other")); }, DiagnosticOutcome::failed,
       DiagnosticFailure::unknown},
      {[](DiagnosticSpan& s) { s.fail(CancellationError{}); }, DiagnosticOutcome::cancelled,
       DiagnosticFailure::cancelled},
  };
  for (const auto& c : cases) {
    auto recorded = std::make_shared<Recorded>();
    c.fail(*countingSpan(recorded));
    ASSERT_EQ(recorded->ends.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded->ends[0]), c.outcome);
    EXPECT_EQ(std::get<1>(recorded->ends[0]), c.failure);
    EXPECT_TRUE(std::get<2>(recorded->ends[0]).isEmpty());
  }
}

// The clock reads 100 at begin and 350 at end, so the finished event has elapsedNs 350 and
// durationNs 350 - 100 = 250. That measured value replaces the caller's 1, while bytes passes
// through, and the begin metrics appear only on the began event.
TEST(SinkDiagnostics, BeginAndEndProduceBeganAndFinishedEvents) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  recorder.setNow(100);
  auto span = port.begin(DiagnosticOperation::battery, std::nullopt, DiagnosticOrigin::deviceInfo,
                         DiagnosticMetrics{.command = 0x11});
  recorder.setNow(350);
  span->end(DiagnosticOutcome::success, DiagnosticMetrics{.durationNs = 1, .bytes = 6});
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].phase, DiagnosticPhase::began);
  EXPECT_EQ(events[0].elapsedNs, 100u);
  EXPECT_EQ(events[0].metrics, DiagnosticMetrics{.command = 0x11});
  EXPECT_FALSE(events[0].outcome);
  EXPECT_EQ(events[0].context.origin, DiagnosticOrigin::deviceInfo);
  EXPECT_FALSE(events[0].context.parentSpanID);
  EXPECT_EQ(span->context(), events[0].context);
  EXPECT_EQ(events[1].phase, DiagnosticPhase::finished);
  EXPECT_EQ(events[1].context, events[0].context);
  EXPECT_EQ(events[1].elapsedNs, 350u);
  // The caller's duration is replaced by the measured one.
  EXPECT_EQ(events[1].metrics, (DiagnosticMetrics{.durationNs = 250, .bytes = 6}));
  EXPECT_EQ(events[1].outcome, DiagnosticOutcome::success);
}

// Ending at 10 after beginning at 1000 yields a duration of 0 rather than a negative or wrapped
// value.
TEST(SinkDiagnostics, ClockGoingBackwardsGivesZeroDuration) {
  RecordingDiagnostics recorder;
  recorder.setNow(1000);
  auto span =
      recorder.port().begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app);
  recorder.setNow(10);
  span->end(DiagnosticOutcome::success);
  EXPECT_EQ(recorder.events(DiagnosticPhase::finished).at(0).metrics.durationNs, 0u);
}

TEST(SinkDiagnostics, ReleasedSpanProducesAbandonedFinishedEvent) {
  RecordingDiagnostics recorder;
  // The returned span is a temporary that is dropped at the end of this statement, so the
  // abandoned finished event is recorded at once.
  recorder.port().begin(DiagnosticOperation::channelHeld, std::nullopt, DiagnosticOrigin::app);
  auto finished = recorder.events(DiagnosticPhase::finished);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].outcome, DiagnosticOutcome::abandoned);
  EXPECT_FALSE(finished[0].failure);
}

// The child keeps the parent's traceID and its automation origin, ignoring the background origin
// passed in, and takes the parent's spanID as its parentSpanID.
TEST(SinkDiagnostics, ChildSpanTakesTheParentsTraceAndOrigin) {
  RecordingDiagnostics recorder;
  auto parent = TraceContext::make(std::nullopt, DiagnosticOrigin::automation);
  auto span = recorder.port().begin(DiagnosticOperation::configurationWrite, parent,
                                    DiagnosticOrigin::background);
  ASSERT_TRUE(span->context());
  EXPECT_EQ(span->context()->origin, DiagnosticOrigin::automation);
  EXPECT_EQ(span->context()->traceID, parent.traceID);
  EXPECT_EQ(span->context()->parentSpanID, parent.spanID);
  span->end(DiagnosticOutcome::success);
}

// emit produces a single summary event. A given context is used unchanged, with elapsedNs read
// from the clock (7). Passing nullopt instead starts a new root trace with the passed origin, and
// no outcome is set when none is supplied.
TEST(SinkDiagnostics, EmitKeepsAGivenContextOrStartsANewTrace) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  auto given = TraceContext::make(std::nullopt, DiagnosticOrigin::profile);
  recorder.setNow(7);
  port.emit(DiagnosticOperation::resultApplied, given, DiagnosticOrigin::app,
            DiagnosticOutcome::noChange, DiagnosticMetrics{.profile = 2});
  port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::menuBar);
  auto events = recorder.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].phase, DiagnosticPhase::summary);
  EXPECT_EQ(events[0].context, given);
  EXPECT_EQ(events[0].outcome, DiagnosticOutcome::noChange);
  EXPECT_EQ(events[0].metrics, DiagnosticMetrics{.profile = 2});
  EXPECT_EQ(events[0].elapsedNs, 7u);
  EXPECT_NE(events[1].context.traceID, given.traceID);
  EXPECT_FALSE(events[1].context.parentSpanID);
  EXPECT_EQ(events[1].context.origin, DiagnosticOrigin::menuBar);
  EXPECT_FALSE(events[1].outcome);
}

// stamp records the clock and the context, and elapsed is now minus the stamp: 4000 - 1000 = 3000,
// clamped to 0 once the clock reads 500. With the recorder disabled, stamp returns nothing.
TEST(SinkDiagnostics, StampAndElapsed) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  recorder.setNow(1000);
  auto context = TraceContext::make(std::nullopt, DiagnosticOrigin::keytest);
  auto stamp = port.stamp(context);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->timestampNs, 1000u);
  EXPECT_EQ(stamp->context, context);
  recorder.setNow(4000);
  EXPECT_EQ(port.elapsed(*stamp), 3000u);
  recorder.setNow(500);
  EXPECT_EQ(port.elapsed(*stamp), 0u);
  recorder.setEnabled(false);
  EXPECT_FALSE(port.stamp(context));
}

// trace begins a span under the current context, binds the span's context while the body runs,
// ends it with success and returns the body's value. The inner trace, though given background,
// inherits the bound origin configuration and becomes a child of the outer span. Events arrive as
// outer began, inner began, inner finished, outer finished. The finished metrics hold only the
// measured duration, which is 0 because the clock never moves.
TEST(Trace, BindsTheSpanContextAroundTheBodyAndNestsSpans) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  TaskContext::OriginScope origin(DiagnosticOrigin::configuration);
  std::optional<TraceContext> outerSeen, innerSeen;
  int result =
      port.trace(DiagnosticOperation::configurationWrite, currentDiagnosticOriginOrBackground(),
                 DiagnosticMetrics{.profile = 1}, [&] {
                   outerSeen = TraceContext::current();
                   port.trace(DiagnosticOperation::vendorExchange, DiagnosticOrigin::background,
                              [&] { innerSeen = TraceContext::current(); });
                   EXPECT_EQ(TraceContext::current(), outerSeen);
                   return 7;
                 });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(TraceContext::current());
  ASSERT_TRUE(outerSeen && innerSeen);
  EXPECT_EQ(innerSeen->traceID, outerSeen->traceID);
  EXPECT_EQ(innerSeen->parentSpanID, outerSeen->spanID);
  EXPECT_EQ(innerSeen->origin, DiagnosticOrigin::configuration);

  auto events = recorder.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].context, *outerSeen);
  EXPECT_EQ(events[0].metrics, DiagnosticMetrics{.profile = 1});  // metrics go to the begin
  EXPECT_EQ(events[1].context, *innerSeen);
  EXPECT_EQ(events[2].operation, DiagnosticOperation::vendorExchange);
  EXPECT_EQ(events[3].phase, DiagnosticPhase::finished);
  EXPECT_EQ(events[3].outcome, DiagnosticOutcome::success);
  EXPECT_EQ(events[3].metrics, DiagnosticMetrics{.durationNs = 0});  // only the duration
}

// Each exception fails the span and is rethrown unchanged, even a thrown int, which is classified
// as failed with unknown. The bound outer context is restored after each throw and is the parent
// of the cancelled span.
TEST(Trace, ErrorsFailTheSpanAndReachTheCaller) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  auto outer = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  TaskContext::TraceScope scope(outer);

  EXPECT_THROW(port.trace(DiagnosticOperation::snapshot, DiagnosticOrigin::app,
                          []() -> int { throw CancellationError{}; }),
               CancellationError);
  EXPECT_EQ(TraceContext::current(), outer);  // restored after the failure
  try {
    port.trace(DiagnosticOperation::firmwareFlash, DiagnosticOrigin::firmware,
               [] { throw OrvaneError::timeout("slow"); });
    ADD_FAILURE() << "no error";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::timeout("slow"));  // unchanged
  }
  EXPECT_THROW(port.trace(DiagnosticOperation::presetIO, DiagnosticOrigin::app, [] { throw 42; }),
               int);

  auto finished = recorder.events(DiagnosticPhase::finished);
  ASSERT_EQ(finished.size(), 3u);
  EXPECT_EQ(finished[0].outcome, DiagnosticOutcome::cancelled);
  EXPECT_EQ(finished[0].failure, DiagnosticFailure::cancelled);
  EXPECT_EQ(finished[0].context.parentSpanID, outer.spanID);
  EXPECT_EQ(finished[1].outcome, DiagnosticOutcome::timeout);
  EXPECT_EQ(finished[1].failure, DiagnosticFailure::timeout);
  EXPECT_EQ(finished[2].outcome, DiagnosticOutcome::failed);
  EXPECT_EQ(finished[2].failure, DiagnosticFailure::unknown);
}

// An outcome function receives the body's result by const reference and picks the outcome, and a
// nullary one serves void bodies. Without one the outcome is success, and move-only results such
// as unique_ptr are returned through.
TEST(Trace, OutcomeFunctionChoosesTheOutcome) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  auto unchanged = [](const bool& written) {
    return written ? DiagnosticOutcome::success : DiagnosticOutcome::noChange;
  };
  EXPECT_FALSE(port.trace(DiagnosticOperation::configurationWrite, DiagnosticOrigin::app,
                          DiagnosticMetrics{}, unchanged, [] { return false; }));
  port.trace(
      DiagnosticOperation::refresh, DiagnosticOrigin::app, DiagnosticMetrics{},
      [] { return DiagnosticOutcome::ignored; }, [] {});
  // Move-only results pass through.
  auto owned = port.trace(DiagnosticOperation::cacheRead, DiagnosticOrigin::app,
                          [] { return std::make_unique<int>(5); });
  EXPECT_EQ(*owned, 5);
  auto finished = recorder.events(DiagnosticPhase::finished);
  ASSERT_EQ(finished.size(), 3u);
  EXPECT_EQ(finished[0].outcome, DiagnosticOutcome::noChange);
  EXPECT_EQ(finished[1].outcome, DiagnosticOutcome::ignored);
  EXPECT_EQ(finished[2].outcome, DiagnosticOutcome::success);
}

// trace checks isEnabled twice. Here the first check reports enabled and the second disabled, so
// the body runs under the inert span: the current context is empty inside the body and back to
// outer afterwards, and no events are recorded. checks ends at 2.
TEST(Trace, DisabledBetweenTheChecksRunsUnderTheInertSpan) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  // Enabled for the first check only.
  auto checks = std::make_shared<int>(0);
  port.isEnabled = [checks] { return ++*checks == 1; };
  auto outer = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  TaskContext::TraceScope scope(outer);
  auto seen = port.trace(DiagnosticOperation::snapshot, DiagnosticOrigin::app,
                         [] { return TraceContext::current(); });
  EXPECT_FALSE(seen);
  EXPECT_EQ(TraceContext::current(), outer);
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_EQ(*checks, 2);
}

TEST(Trace, EventsOfWorkHandedToAnotherThreadJoinTheTrace) {
  RecordingDiagnostics recorder;
  auto port = recorder.port();
  std::optional<TraceContext> caller;
  TaskContext::OriginScope origin(DiagnosticOrigin::automation);
  port.trace(DiagnosticOperation::configurationWrite, DiagnosticOrigin::automation, [&] {
    caller = TraceContext::current();
    // bindCurrent captures the task context now, so the work run on the other thread parents its
    // span on the caller's span.
    auto work = TaskContext::bindCurrent([&] {
      port.trace(DiagnosticOperation::hidSend, currentDiagnosticOriginOrBackground(), [] {});
    });
    std::thread(work).join();
    std::thread([&] {
      port.trace(DiagnosticOperation::hidExecution, currentDiagnosticOriginOrBackground(), [] {});
    }).join();
  });
  // Three began events arrive in call order: the outer configurationWrite, then hidSend, then
  // hidExecution, since each thread is joined before the next starts.
  auto began = recorder.events(DiagnosticPhase::began);
  ASSERT_EQ(began.size(), 3u);
  EXPECT_EQ(began[1].operation, DiagnosticOperation::hidSend);
  EXPECT_EQ(began[1].context.traceID, caller->traceID);
  EXPECT_EQ(began[1].context.parentSpanID, caller->spanID);
  // Unbound work on a plain thread starts its own trace with no origin.
  EXPECT_EQ(began[2].operation, DiagnosticOperation::hidExecution);
  EXPECT_NE(began[2].context.traceID, caller->traceID);
  EXPECT_EQ(began[2].context.origin, DiagnosticOrigin::background);
}
