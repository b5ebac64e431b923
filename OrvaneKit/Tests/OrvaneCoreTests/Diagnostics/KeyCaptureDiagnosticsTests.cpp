/*
 * Tests KeyCaptureDiagnostics, which on construction opens a keyCapture span in the caller's trace
 * with its own deviceSessionID. Later keyDecode and keyStream summary events are emitted under
 * that span's context. Copies share the one capture span, so finish, fail and release end it only
 * once between them. A disabled port yields the inert span and records nothing.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Diagnostics/KeyCaptureDiagnostics.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "Support/RecordingDiagnostics.hpp"

using namespace orvane;
using orvane::testing::RecordingDiagnostics;

namespace {

// Filters events down to one operation, keeping their recorded order.
std::vector<DiagnosticEvent> ofOperation(const std::vector<DiagnosticEvent>& events,
                                         DiagnosticOperation operation) {
  std::vector<DiagnosticEvent> result;
  for (const auto& event : events) {
    if (event.operation == operation) result.push_back(event);
  }
  return result;
}

}  // namespace

// Neither a disabled port nor a disabled recorder may produce events, even when the object is
// released without finish.
TEST(KeyCaptureDiagnostics, DisabledPortRecordsNothing) {
  KeyCaptureDiagnostics capture(Diagnostics::disabled());
  EXPECT_EQ(capture.capture, DiagnosticSpan::inert());
  EXPECT_FALSE(capture.stamp());
  capture.recordDecode(std::nullopt);
  capture.recordDecode(DiagnosticStamp{1, std::nullopt});
  capture.recordYield(YieldResult::dropped);
  capture.finish(DiagnosticOutcome::stopped);
  capture.fail(OrvaneError::disconnected());
  EXPECT_FALSE(capture.capture->isCompleted());

  RecordingDiagnostics recorder;
  recorder.setEnabled(false);
  {
    KeyCaptureDiagnostics off(recorder.port());
    off.recordYield(YieldResult::enqueued);
    off.recordDecode(std::nullopt);
  }
  EXPECT_TRUE(recorder.events().empty());
}

// Two captures under one bound trace share its traceID but get distinct deviceSessionIDs, and each
// constructor emits its own keyCapture began event.
TEST(KeyCaptureDiagnostics, EachStreamHasItsOwnDeviceSessionInTheCallersTrace) {
  RecordingDiagnostics recorder;
  auto trace = TraceContext::make(std::nullopt, DiagnosticOrigin::keytest);
  TaskContext::TraceScope scope(trace);
  TaskContext::OriginScope origin(DiagnosticOrigin::keytest);
  KeyCaptureDiagnostics first(recorder.port());
  KeyCaptureDiagnostics second(recorder.port());
  ASSERT_TRUE(first.capture->context() && second.capture->context());
  const auto& a = *first.capture->context();
  const auto& b = *second.capture->context();
  EXPECT_EQ(a.traceID, trace.traceID);
  EXPECT_EQ(b.traceID, trace.traceID);
  ASSERT_TRUE(a.deviceSessionID && b.deviceSessionID);
  EXPECT_NE(*a.deviceSessionID, *b.deviceSessionID);
  EXPECT_EQ(a.origin, DiagnosticOrigin::keytest);

  auto began =
      ofOperation(recorder.events(DiagnosticPhase::began), DiagnosticOperation::keyCapture);
  ASSERT_EQ(began.size(), 2u);
  EXPECT_EQ(began[0].context, a);
}

// recordDecode emits durationNs as now minus the stamp: 4000 - 1000 = 3000, then 0 at 500 rather
// than a wrapped value. A missing stamp emits nothing, so only two events appear.
TEST(KeyCaptureDiagnostics, DecodeReportsTheTimeSinceCapture) {
  RecordingDiagnostics recorder;
  KeyCaptureDiagnostics capture(recorder.port());
  recorder.setNow(1000);
  auto stamp = capture.stamp();
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->timestampNs, 1000u);
  EXPECT_EQ(stamp->context, capture.capture->context());
  recorder.setNow(4000);
  capture.recordDecode(stamp);
  recorder.setNow(500);
  capture.recordDecode(stamp);
  capture.recordDecode(std::nullopt);

  auto decodes = ofOperation(recorder.events(), DiagnosticOperation::keyDecode);
  ASSERT_EQ(decodes.size(), 2u);
  EXPECT_EQ(decodes[0].metrics, DiagnosticMetrics{.durationNs = 3000});
  EXPECT_EQ(decodes[1].metrics, DiagnosticMetrics{.durationNs = 0});
  EXPECT_EQ(decodes[0].phase, DiagnosticPhase::summary);
  EXPECT_EQ(decodes[0].context, *capture.capture->context());
  EXPECT_FALSE(decodes[0].outcome);
}

// Each yield reports count 1, and dropped is 1 only for dropped, so terminated reports the same as
// enqueued.
TEST(KeyCaptureDiagnostics, YieldCountsDeliveredAndDroppedElements) {
  RecordingDiagnostics recorder;
  KeyCaptureDiagnostics capture(recorder.port());
  using Y = YieldResult;
  for (auto result : {Y::enqueued, Y::dropped, Y::terminated}) capture.recordYield(result);
  auto yields = ofOperation(recorder.events(), DiagnosticOperation::keyStream);
  ASSERT_EQ(yields.size(), 3u);
  EXPECT_EQ(yields[0].metrics, (DiagnosticMetrics{.count = 1, .dropped = 0}));
  EXPECT_EQ(yields[1].metrics, (DiagnosticMetrics{.count = 1, .dropped = 1}));
  EXPECT_EQ(yields[2].metrics, (DiagnosticMetrics{.count = 1, .dropped = 0}));
  EXPECT_EQ(yields[1].context, *capture.capture->context());
}

// A copy shares the capture span, so whichever of finish or fail comes first on either copy wins.
// Releasing both without an end gives abandoned. The later recordYield emits only a summary and no
// second finished event.
TEST(KeyCaptureDiagnostics, CaptureSpanEndsOnceAcrossCopies) {
  struct Case {
    const char* name;
    std::function<void(KeyCaptureDiagnostics&, KeyCaptureDiagnostics&)> end;
    DiagnosticOutcome outcome;
    std::optional<DiagnosticFailure> failure;
  };
  std::vector<Case> cases{
      {"finish then fail",
       [](auto& a, auto& b) {
         a.finish(DiagnosticOutcome::stopped);
         b.fail(OrvaneError::disconnected());
       },
       DiagnosticOutcome::stopped, std::nullopt},
      {"fail then finish",
       [](auto& a, auto& b) {
         a.fail(OrvaneError::disconnected());
         b.finish(DiagnosticOutcome::stopped);
       },
       DiagnosticOutcome::disconnected, DiagnosticFailure::disconnected},
      {"released without an end", [](auto&, auto&) {}, DiagnosticOutcome::abandoned, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDiagnostics recorder;
    {
      KeyCaptureDiagnostics capture(recorder.port());
      KeyCaptureDiagnostics copy = capture;
      c.end(capture, copy);
      // Standalone events after the end leave the span alone.
      copy.recordYield(YieldResult::enqueued);
    }
    auto finished = recorder.events(DiagnosticPhase::finished);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].operation, DiagnosticOperation::keyCapture);
    EXPECT_EQ(finished[0].outcome, c.outcome);
    EXPECT_EQ(finished[0].failure, c.failure);
  }
}

// With no bound trace or origin, the origin falls back to background, yet the context still
// carries a parentSpanID and a deviceSessionID.
TEST(KeyCaptureDiagnostics, OnAPlainThreadTheOriginIsBackground) {
  RecordingDiagnostics recorder;
  KeyCaptureDiagnostics capture(recorder.port());
  EXPECT_EQ(capture.capture->context()->origin, DiagnosticOrigin::background);
  // The capture context is the span's parent: a root of its own trace.
  EXPECT_TRUE(capture.capture->context()->parentSpanID);
  EXPECT_TRUE(capture.capture->context()->deviceSessionID);
}
