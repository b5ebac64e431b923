/*
 * Drives the journald diagnostics sink with spans and point events under a hand-advanced clock,
 * then checks its three outputs: the events given to its observer callback, the lines it writes to
 * an in-process log ring, and the calls it makes on a recording signpost tracer. The mode given at
 * construction decides what a span yields. In standard mode it yields began and finished records,
 * or only feeds an aggregate. In detailed mode a sampled operation is admitted once per sampling
 * divisor. Each test builds a fresh fixture, and time moves only when a test adds to `now`.
 */
#include "OrvaneAdapters/Diagnostics/JournaldDiagnostics.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Keeps each begin and end call as text so a test can compare the whole sequence. The interval id
// it returns is the call count after the push, so it starts at 1.
struct RecordingTracer : SignpostTracer {
  bool enabled = true;
  std::vector<std::string> calls;
  bool isEnabled() const noexcept override { return enabled; }
  std::uint64_t beginInterval(std::string_view name, std::string_view message) noexcept override {
    // Only the first six characters of the begin message are kept, which is the fixed "trace="
    // prefix, so the varying trace value stays out of the comparison.
    calls.push_back("begin " + std::string(name) + " " + std::string(message.substr(0, 6)));
    return calls.size();
  }
  void endInterval(std::uint64_t, std::string_view name,
                   std::string_view message) noexcept override {
    calls.push_back("end " + std::string(name) + " " + std::string(message));
  }
};

// Both lambdas capture `this`, so the sink reads this fixture's `now` as its clock and appends to
// this fixture's `events`. The wall clock is pinned at 1,700,000,000 s, and the first output is
// left null beside the ring and tracer.
struct SinkFixture {
  explicit SinkFixture(DiagnosticMode mode = DiagnosticMode::standard) {
    ring = std::make_shared<ProcessLogRing>(1000);
    tracer = std::make_shared<RecordingTracer>();
    sink = std::make_shared<JournaldDiagnostics>(
        mode, DiagnosticClock{[this] { return now.load(); }},
        [] { return std::chrono::system_clock::time_point{1'700'000'000s}; },
        DiagnosticPolicyConfiguration{}, nullptr,
        [this](const DiagnosticEvent& event) { events.push_back(event); },
        JournaldDiagnostics::Outputs{nullptr, ring, tracer});
  }
  std::vector<ProcessLogRing::Entry> lines() const { return ring->entries(); }

  std::atomic<std::uint64_t> now{1000};
  std::shared_ptr<ProcessLogRing> ring;
  std::shared_ptr<RecordingTracer> tracer;
  std::vector<DiagnosticEvent> events;
  std::shared_ptr<JournaldDiagnostics> sink;
};

TEST(JournaldDiagnostics, RecordedSpanGivesTwoLinesAndASignpost) {
  SinkFixture fixture;
  auto span = fixture.sink->begin(DiagnosticOperation::configurationWrite, std::nullopt,
                                  DiagnosticOrigin::menuBar, {.count = 1});
  // The 500 added here is what the finished event reports as durationNs.
  fixture.now += 500;
  span->end(DiagnosticOutcome::success);
  span->end(DiagnosticOutcome::failed);  // a second end does nothing
  ASSERT_EQ(fixture.events.size(), 2u);
  EXPECT_EQ(fixture.events[0].phase, DiagnosticPhase::began);
  EXPECT_EQ(fixture.events[0].metrics.count, 1u);
  EXPECT_EQ(fixture.events[1].phase, DiagnosticPhase::finished);
  EXPECT_EQ(fixture.events[1].metrics.durationNs, 500u);
  EXPECT_EQ(fixture.events[1].metrics.sampleDivisor, 1u);
  EXPECT_EQ(fixture.events[1].context, *span->context());
  auto lines = fixture.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.category, "configuration");
    EXPECT_EQ(line.level, SystemLogLevel::standard);
  }
  const auto run = fixture.sink->runID().description();
  // rfind at position 0 is a starts-with check; the first record of the run is numbered 1.
  EXPECT_EQ(lines[0].message.rfind("record=" + run + ":1 op=configurationWrite phase=began", 0), 0u)
      << lines[0].message;
  EXPECT_NE(lines[1].message.find("outcome=success duration_ns=500"), std::string::npos);
  EXPECT_EQ(fixture.tracer->calls,
            (std::vector<std::string>{"begin ConfigurationWrite trace=",
                                      "end ConfigurationWrite outcome=success"}));
}

TEST(JournaldDiagnostics, NoSignpostWorkWhileTheTracerIsOff) {
  SinkFixture fixture;
  fixture.tracer->enabled = false;
  // The temporary span is ended inside the same expression, and its two events still arrive
  // although the tracer is skipped.
  fixture.sink->begin(DiagnosticOperation::discovery, std::nullopt, DiagnosticOrigin::app, {})
      ->end(DiagnosticOutcome::success);
  EXPECT_TRUE(fixture.tracer->calls.empty());
  EXPECT_EQ(fixture.events.size(), 2u);
}

// hidSend is sampled, so in standard mode a span only feeds an aggregate bucket. A later span that
// finds the bucket's window over writes the bucket out as one summary record, at debug level in
// category "hid".
TEST(JournaldDiagnostics, SampledOperationInStandardModeIsOnlyAggregated) {
  SinkFixture fixture;
  fixture.sink->begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app, {})
      ->end(DiagnosticOutcome::success);
  EXPECT_TRUE(fixture.events.empty());
  EXPECT_TRUE(fixture.lines().empty());
  fixture.now += 1'000'000'000;  // the bucket's window has run its course
  fixture.sink->begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app, {})
      ->end(DiagnosticOutcome::success);
  ASSERT_EQ(fixture.events.size(), 1u);
  EXPECT_EQ(fixture.events[0].phase, DiagnosticPhase::summary);
  auto lines = fixture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].category, "hid");
  EXPECT_EQ(lines[0].level, SystemLogLevel::debug);
}

// Each failed vendorExchange span is reported as a summary event carrying its failure and its 7 ns
// duration while failures stay within a budget. The `count = 3` passed to end does not appear in
// the reported metrics.
TEST(JournaldDiagnostics, FailureOfAnUnrecordedSpanWithinTheBudget) {
  SinkFixture fixture;
  for (int index = 0; index < 31; ++index) {
    auto span = fixture.sink->begin(DiagnosticOperation::vendorExchange, std::nullopt,
                                    DiagnosticOrigin::configuration, {});
    fixture.now += 7;
    span->end(DiagnosticOutcome::failed, {.count = 3}, DiagnosticFailure::malformedReply);
  }
  ASSERT_EQ(fixture.events.size(),
            30u);  // the 31st failure leaves only the aggregate
  const auto& event = fixture.events[0];
  EXPECT_EQ(event.phase, DiagnosticPhase::summary);
  EXPECT_EQ(event.failure, DiagnosticFailure::malformedReply);
  EXPECT_EQ(event.metrics, (DiagnosticMetrics{.durationNs = 7}));
  auto line = fixture.lines().front();
  EXPECT_EQ(line.level, SystemLogLevel::error);
  EXPECT_NE(line.message.find(" failure=malformedReply duration_ns=7"), std::string::npos);
}

TEST(JournaldDiagnostics, SwitchToOffIsRecorded) {
  SinkFixture fixture;
  EXPECT_TRUE(fixture.sink->isEnabled());
  // Switching to off is still recorded, as one modeChange event with phase changed.
  fixture.sink->setMode(DiagnosticMode::off);
  EXPECT_FALSE(fixture.sink->isEnabled());
  ASSERT_EQ(fixture.events.size(), 1u);
  EXPECT_EQ(fixture.events[0].operation, DiagnosticOperation::modeChange);
  EXPECT_EQ(fixture.events[0].phase, DiagnosticPhase::changed);
  EXPECT_EQ(fixture.events[0].metrics, (DiagnosticMetrics{.statusCode = 3}));
  auto line = fixture.lines().front();
  EXPECT_EQ(line.category, "diagnostics");
  EXPECT_EQ(line.level, SystemLogLevel::standard);
  EXPECT_NE(line.message.find("outcome=none duration_ns=0"), std::string::npos);
}

TEST(JournaldDiagnostics, ReleasedSpanEndsAsAbandoned) {
  SinkFixture fixture;
  // The span returned by begin is dropped at the end of this statement without end being called.
  // Its release finishes it as abandoned, so both events exist right after.
  fixture.sink->begin(DiagnosticOperation::presetIO, std::nullopt, DiagnosticOrigin::app, {});
  ASSERT_EQ(fixture.events.size(), 2u);
  EXPECT_EQ(fixture.events[1].outcome, DiagnosticOutcome::abandoned);
  EXPECT_NE(fixture.lines()[1].message.find("outcome=abandoned"), std::string::npos);
}

TEST(JournaldDiagnostics, PointEvents) {
  SinkFixture fixture;
  // Unsampled: always one summary record.
  fixture.sink->emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app,
                     std::nullopt, {.count = 2});
  ASSERT_EQ(fixture.events.size(), 1u);
  EXPECT_EQ(fixture.events[0].phase, DiagnosticPhase::summary);
  // Sampled in standard mode: aggregated with its dropped count and peak.
  fixture.sink->emit(DiagnosticOperation::keyStream, std::nullopt, DiagnosticOrigin::keytest,
                     DiagnosticOutcome::dropped, {.dropped = 5, .peak = 12});
  EXPECT_EQ(fixture.events.size(), 1u);
  // flushAggregates writes pending aggregates out at once instead of waiting for a later span to
  // close the window.
  fixture.sink->flushAggregates();
  ASSERT_EQ(fixture.events.size(), 2u);
  EXPECT_EQ(fixture.events[1].metrics.dropped, 5u);
  EXPECT_EQ(fixture.events[1].metrics.peak, 12u);
  fixture.sink->flushAggregates();  // an empty table routes nothing
  EXPECT_EQ(fixture.events.size(), 2u);
}

TEST(JournaldDiagnostics, DetailedModeRecordsSampledSpansWithTheirDivisor) {
  SinkFixture fixture(DiagnosticMode::detailed);
  // Of 64 hidSend passes only one gets began and finished events. Its finished metrics carry
  // divisor 64, the value MetricDocument turns into its sampled flag.
  for (int index = 0; index < 64; ++index) {
    fixture.sink->begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app, {})
        ->end(DiagnosticOutcome::success);
  }
  ASSERT_EQ(fixture.events.size(), 2u);  // one pass in 64 is admitted
  EXPECT_EQ(fixture.events[1].metrics.sampleDivisor, 64u);
}

TEST(JournaldDiagnostics, PortFollowsTheMode) {
  SinkFixture fixture;
  // The port consults the sink on each call. It sees the later switch to off, and its emit then
  // adds nothing, while now() reads the fixture clock.
  auto port = fixture.sink->port();
  EXPECT_TRUE(port.isEnabled());
  EXPECT_EQ(port.now(), 1000u);
  fixture.sink->setMode(DiagnosticMode::off);
  EXPECT_FALSE(port.isEnabled());
  port.emit(DiagnosticOperation::refresh, std::nullopt, DiagnosticOrigin::app);
  EXPECT_EQ(fixture.events.size(), 1u);  // only the mode change
}

}  // namespace
}  // namespace orvane
