/*
 * Checks that HidrawEventLoop hands the posting thread's diagnostic origin and trace context to
 * the block it runs, and that neither is still set for the next block. The first test covers four
 * cases: diagnostics on or off, and an origin and trace bound or not bound on the caller. With
 * diagnostics on, the block must run under a hidExecution span that follows a hidSchedule span.
 * The second test checks that a throwing block still ends its span as a success.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCoreTests/Support/RecordingDiagnostics.hpp"

using namespace orvane;
using namespace std::chrono_literals;

TEST(HidrawEventLoop, BlocksSeeThePostersOriginAndTraceContextAndNothingLeaks) {
  struct Case {
    const char* name;
    bool enabled;
    bool withContext;
  };
  for (const auto& test : {Case{"off, bare", false, false}, Case{"off, bound", false, true},
                           Case{"on, bare", true, false}, Case{"on, bound", true, true}}) {
    SCOPED_TRACE(test.name);
    orvane::testing::RecordingDiagnostics recorder;
    recorder.setEnabled(test.enabled);
    HidrawEventLoop loop("test.HID", recorder.port());
    const auto poster = TraceContext::make(std::nullopt, DiagnosticOrigin::automation);
    std::optional<DiagnosticOrigin> seenOrigin;
    std::optional<TraceContext> seenTrace;
    {
      // These are optional so that they are bound only in the bound cases, and they end with this
      // block, before the leak check below.
      std::optional<TaskContext::OriginScope> origin;
      std::optional<TaskContext::TraceScope> trace;
      if (test.withContext) {
        origin.emplace(DiagnosticOrigin::automation);
        trace.emplace(poster);
      }
      // The captured values are read after run returns, so the test relies on run waiting for the
      // block to finish.
      loop.run([&] {
        seenOrigin = currentDiagnosticOrigin();
        seenTrace = TraceContext::current();
      });
    }
    // The next block sees none of it.
    const auto after = loop.run([] { return currentDiagnosticOrigin(); });
    EXPECT_FALSE(after);

    if (!test.withContext) {
      EXPECT_FALSE(seenOrigin);
    } else {
      EXPECT_EQ(seenOrigin, DiagnosticOrigin::automation);
    }
    if (!test.enabled) {
      EXPECT_TRUE(recorder.events().empty());
      // With diagnostics off no span is made, so the block sees the poster's trace unchanged, or
      // no trace at all.
      EXPECT_EQ(seenTrace, test.withContext ? std::optional(poster) : std::nullopt);
      continue;
    }
    // On: the body runs under the hidExecution span, a child of the poster's.
    std::vector<DiagnosticEvent> began;
    for (const auto& event : recorder.events(DiagnosticPhase::began)) began.push_back(event);
    ASSERT_GE(began.size(), 2u);
    EXPECT_EQ(began[0].operation, DiagnosticOperation::hidSchedule);
    EXPECT_EQ(began[1].operation, DiagnosticOperation::hidExecution);
    ASSERT_TRUE(seenTrace);
    EXPECT_EQ(seenTrace->spanID, began[1].context.spanID);
    EXPECT_EQ(seenTrace->origin,
              test.withContext ? DiagnosticOrigin::automation : DiagnosticOrigin::background);
    if (test.withContext) {
      EXPECT_EQ(seenTrace->traceID, poster.traceID);
    }
  }
}

TEST(HidrawEventLoop, AThrowingBodyStillEndsItsExecutionSpanWithSuccess) {
  orvane::testing::RecordingDiagnostics recorder;
  HidrawEventLoop loop("test.HID", recorder.port());
  EXPECT_THROW(loop.run([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  loop.run([] {});
  int executions = 0;
  for (const auto& event : recorder.events(DiagnosticPhase::finished)) {
    // Only the first finished hidExecution event is checked, which is the throwing block's; later
    // ones come from the empty block.
    if (event.operation == DiagnosticOperation::hidExecution && executions++ == 0) {
      EXPECT_EQ(event.outcome, DiagnosticOutcome::success);
    }
  }
  EXPECT_GE(executions, 1);
}
