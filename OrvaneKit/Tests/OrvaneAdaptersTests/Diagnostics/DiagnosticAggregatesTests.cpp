/*
 * Tests the per-key aggregation of diagnostic durations. It covers the histogram slot bounds, when
 * a bucket closes, how dropped counts add up and the peak is kept, the cap on keys, the context a
 * summary carries, an absent outcome as a key of its own, and wrapping sums together with clocks
 * that go backwards. record returns a closed bucket only when a sample closes one; drain returns a
 * summary for each open bucket and empties the aggregates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticAggregates.hpp"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Times are in nanoseconds, as the 1'200'000'000 windowNs later on shows; kT sits 50 seconds in,
// so that earlier times can be used.
constexpr std::uint64_t kT = 50 * kSecond;

using Key = DiagnosticAggregates::Key;

// The origin is always keytest, so keys differ only by operation and outcome.
Key key(DiagnosticOperation operation = DiagnosticOperation::hidSend,
        std::optional<DiagnosticOutcome> outcome = DiagnosticOutcome::success) {
  return Key{operation, DiagnosticOrigin::keytest, outcome};
}

}  // namespace

// Each slot includes its upper bound: slot 0 holds up to 10'000, slot 1 up to 50'000, slot 4 up to
// 1'000'000, slot 8 up to 100'000'000 and slot 9 up to 1'000'000'000. Slot 10 takes everything
// above, up to UINT64_MAX.
TEST(DiagnosticAggregates, HistogramSlotBoundsAreInclusive) {
  struct Case {
    std::uint64_t duration;
    std::size_t slot;
  };
  std::vector<Case> cases{
      {0, 0},           {10'000, 0},        {10'001, 1},         {50'000, 1},
      {50'001, 2},      {1'000'000, 4},     {1'000'001, 5},      {100'000'000, 8},
      {100'000'001, 9}, {1'000'000'000, 9}, {1'000'000'001, 10}, {UINT64_MAX, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DiagnosticAggregates::slot(c.duration), c.slot) << c.duration;
}

// The sample half a second in leaves the bucket open. The one at 1.2 seconds closes it and is
// counted in it: count 3, sum 5'000 + 2'000'000'000 + 70'000 = 2'000'075'000, in slots 0, 10 and
// 2.
TEST(DiagnosticAggregates, ABucketClosesAtTheFirstSampleASecondAfterItOpened) {
  DiagnosticAggregates aggregates;
  EXPECT_FALSE(aggregates.record(key(), 5'000, 0, std::nullopt, std::nullopt, kT));
  EXPECT_FALSE(
      aggregates.record(key(), 2'000'000'000, 0, std::nullopt, std::nullopt, kT + kSecond / 2));
  auto closed = aggregates.record(key(), 70'000, 0, std::nullopt, std::nullopt, kT + 1'200'000'000);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->key, key());
  EXPECT_EQ(closed->bucket.count, 3u);
  EXPECT_EQ(closed->bucket.sum, 2'000'075'000u);
  EXPECT_EQ(closed->bucket.min, 5'000u);
  EXPECT_EQ(closed->bucket.max, 2'000'000'000u);
  EXPECT_EQ(closed->bucket.start, kT);
  EXPECT_EQ(closed->bucket.buckets,
            (std::array<std::uint64_t, 11>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));

  // The summary's elapsedNs is the given now, and its window is now minus the bucket start:
  // 1'200'000'000.
  auto event = DiagnosticAggregates::summaryEvent(closed->key, closed->bucket, kT + 1'200'000'000);
  EXPECT_EQ(event.operation, DiagnosticOperation::hidSend);
  EXPECT_EQ(event.phase, DiagnosticPhase::summary);
  EXPECT_EQ(event.outcome, DiagnosticOutcome::success);
  EXPECT_FALSE(event.failure);
  EXPECT_EQ(event.elapsedNs, kT + 1'200'000'000);
  DiagnosticMetrics expected{
      .count = 3,
      .dropped = 0,
      .peak = 0,
      .windowNs = 1'200'000'000,
      .minNs = 5'000,
      .maxNs = 2'000'000'000,
      .sumNs = 2'000'075'000,
      .buckets = std::vector<std::uint64_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(event.metrics, expected);

  // The next sample opens a fresh bucket.
  EXPECT_FALSE(aggregates.record(key(), 1, 0, std::nullopt, std::nullopt, kT + 1'300'000'000));
  // Draining returns the bucket that is still open, with a window from its start at 1.3s to the
  // now of 1.4s: 100'000'000.
  auto drained = aggregates.drain(kT + 1'400'000'000);
  ASSERT_EQ(drained.size(), 1u);
  EXPECT_EQ(drained[0].metrics.count, 1u);
  EXPECT_EQ(drained[0].metrics.windowNs, 100'000'000u);
}

// Dropped counts add up (2 + 3 + 0 = 5). The peak keeps the largest value given, and an absent
// peak does not reset it.
TEST(DiagnosticAggregates, AddsDroppedAndKeepsThePeak) {
  DiagnosticAggregates aggregates;
  aggregates.record(key(DiagnosticOperation::keyStream), 0, 2, 7, std::nullopt, kT);
  aggregates.record(key(DiagnosticOperation::keyStream), 0, 3, std::nullopt, std::nullopt, kT);
  aggregates.record(key(DiagnosticOperation::keyStream), 0, 0, 4, std::nullopt, kT);
  auto events = aggregates.drain(kT);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].metrics.dropped, 5u);
  EXPECT_EQ(events[0].metrics.peak, 7u);
}

// Keys are filled until the cap of 128 is reached. A new key beyond the cap is refused and never
// shows up.
TEST(DiagnosticAggregates, HoldsAtMost128Keys) {
  DiagnosticAggregates aggregates;
  std::size_t held = 0;
  for (auto operation : allDiagnosticOperations()) {
    for (auto outcome :
         {DiagnosticOutcome::success, DiagnosticOutcome::failed, DiagnosticOutcome::timeout}) {
      if (held == DiagnosticAggregates::kMaxKeys) break;
      aggregates.record(key(operation, outcome), 1, 0, std::nullopt, std::nullopt, kT);
      ++held;
    }
  }
  ASSERT_EQ(held, 128u);
  Key extra{DiagnosticOperation::refresh, DiagnosticOrigin::app, std::nullopt};
  EXPECT_FALSE(aggregates.record(extra, 1, 0, std::nullopt, std::nullopt, kT + 2 * kSecond));
  // A held key is still recorded (and here closes its window).
  EXPECT_TRUE(aggregates.record(key(DiagnosticOperation::launch), 1, 0, std::nullopt, std::nullopt,
                                kT + 2 * kSecond));
  auto events = aggregates.drain(kT);
  EXPECT_EQ(events.size(), 127u);
  for (const auto& event : events) EXPECT_NE(event.operation, DiagnosticOperation::refresh);
  // After a drain no key is held, so the key that was refused before is accepted now.
  EXPECT_FALSE(aggregates.record(extra, 1, 0, std::nullopt, std::nullopt, kT));
  EXPECT_EQ(aggregates.drain(kT).size(), 1u);
}

// Two samples of one key with different contexts: the summary keeps the first. A key recorded
// without a context gets a fresh one, with its origin from the key, no parent span or device
// session, and a trace ID of its own.
TEST(DiagnosticAggregates, SummaryContexts) {
  DiagnosticAggregates aggregates;
  auto first = routineEvent().context;
  auto other = first;
  other.spanID = fixedUUID("00000000-0000-0000-0000-0000000000AA");
  aggregates.record(key(DiagnosticOperation::mailbox), 1, 0, std::nullopt, first, kT);
  aggregates.record(key(DiagnosticOperation::mailbox), 1, 0, std::nullopt, other, kT);
  aggregates.record(key(DiagnosticOperation::hidSend), 1, 0, std::nullopt, std::nullopt, kT);
  for (const auto& event : aggregates.drain(kT)) {
    if (event.operation == DiagnosticOperation::mailbox) {
      EXPECT_EQ(event.context, first);
    } else {
      EXPECT_EQ(event.context.origin, DiagnosticOrigin::keytest);
      EXPECT_FALSE(event.context.parentSpanID);
      EXPECT_FALSE(event.context.deviceSessionID);
      EXPECT_NE(event.context.traceID, first.traceID);
    }
  }
}

// A missing outcome forms its own key, separate from success, and a drain leaves nothing behind.
TEST(DiagnosticAggregates, AbsentOutcomeIsAKeyOfItsOwn) {
  DiagnosticAggregates aggregates;
  aggregates.record(key(DiagnosticOperation::hidSend, std::nullopt), 1, 0, std::nullopt,
                    std::nullopt, kT);
  aggregates.record(key(DiagnosticOperation::hidSend, DiagnosticOutcome::success), 1, 0,
                    std::nullopt, std::nullopt, kT);
  EXPECT_EQ(aggregates.drain(kT).size(), 2u);
  EXPECT_TRUE(aggregates.drain(kT).empty());
}

// Sums and dropped counts wrap: UINT64_MAX + 2 gives 1. A sample dated before the bucket start
// does not close the bucket, and a drain at an earlier now gives a window of 0 instead of
// wrapping.
TEST(DiagnosticAggregates, SumsWrapAndAnEarlierNowGivesAZeroWindow) {
  DiagnosticAggregates aggregates;
  aggregates.record(key(), UINT64_MAX, UINT64_MAX, std::nullopt, std::nullopt, kT);
  aggregates.record(key(), 2, 2, std::nullopt, std::nullopt, kT - 5);  // before start: stays open
  auto events = aggregates.drain(kT - 10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].metrics.sumNs, 1u);
  EXPECT_EQ(events[0].metrics.dropped, 1u);
  EXPECT_EQ(events[0].metrics.windowNs, 0u);
}
