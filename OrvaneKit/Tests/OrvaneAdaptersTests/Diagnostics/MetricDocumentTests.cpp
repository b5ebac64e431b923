/*
 * Checks how MetricDocument::fromRecords folds finished and summary events into rows keyed by
 * operation, origin and outcome, and how rows and the document are written as JSON. Each row holds
 * a sample count, duration sum, minimum, maximum, drop count, sampled flag and an 11-bucket
 * histogram. The helpers build events with chosen metrics and wrap them in Record, the element
 * type fromRecords is handed here.
 */
#include "OrvaneAdapters/Diagnostics/MetricDocument.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

struct Record {
  DiagnosticEvent event;
};

DiagnosticEvent finished(DiagnosticOperation operation, std::optional<DiagnosticOutcome> outcome,
                         DiagnosticMetrics metrics,
                         DiagnosticOrigin origin = DiagnosticOrigin::menuBar) {
  DiagnosticEvent event;
  event.operation = operation;
  event.phase = DiagnosticPhase::finished;
  event.context.origin = origin;
  event.outcome = outcome;
  event.metrics = metrics;
  return event;
}

DiagnosticEvent summary(DiagnosticOperation operation, DiagnosticMetrics metrics) {
  auto event = finished(operation, DiagnosticOutcome::success, metrics);
  event.phase = DiagnosticPhase::summary;
  return event;
}

// Eleven buckets is one per upper bound in the document plus one past the last bound. The
// contribution test shows that 10 or 12 buckets are not accepted.
std::vector<std::uint64_t> histogram(std::size_t size, std::uint64_t value = 1) {
  return std::vector<std::uint64_t>(size, value);
}

MetricDocument document(const std::vector<DiagnosticEvent>& events) {
  std::vector<Record> records;
  for (const auto& event : events) records.push_back({event});
  return MetricDocument::fromRecords(records);
}

// The ten bounds run from 10,000 ns to 1,000,000,000 ns, and members appear in name order.
TEST(MetricDocument, EmptyDocumentStillStatesUnitAndBounds) {
  EXPECT_EQ(writeJson(Json(document({}))),
            "{\"bucket_upper_bounds_ns\":[10000,50000,100000,500000,1000000,5000000,10000000,"
            "50000000,100000000,1000000000],\"rows\":[],\"unit\":\"nanoseconds\"}");
}

TEST(MetricDocument, WhatContributes) {
  using enum DiagnosticOperation;
  struct Case {
    const char* what;
    DiagnosticEvent event;
    bool contributes;
  };
  // A began event with a duration and no outcome still contributes nothing; only its phase differs
  // from a finished event.
  auto began = finished(configurationWrite, std::nullopt, {.durationNs = 5});
  began.phase = DiagnosticPhase::began;
  auto changed = began;
  changed.phase = DiagnosticPhase::changed;
  // Finished events count only for operations such as configurationWrite, not the high-frequency
  // keyStream. Summaries count only when they carry exactly 11 buckets.
  const std::vector<Case> cases = {
      {"finished single sample", finished(configurationWrite, DiagnosticOutcome::success, {}),
       true},
      {"finished high-frequency", finished(keyStream, DiagnosticOutcome::success, {}), false},
      {"summary with 11 buckets", summary(keyStream, {.buckets = histogram(11)}), true},
      {"summary with 10 buckets", summary(hidSend, {.count = 3, .buckets = histogram(10)}), false},
      {"summary with 12 buckets", summary(hidSend, {.count = 3, .buckets = histogram(12)}), false},
      {"summary without histogram", summary(vendorExchange, {.durationNs = 9}), false},
      {"began", began, false},
      {"changed", changed, false},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(document({testCase.event}).rows.size(), testCase.contributes ? 1u : 0u)
        << testCase.what;
  }
}

TEST(MetricDocument, SingleSamplesAndSummariesAddUp) {
  using enum DiagnosticOperation;
  // configurationWrite gets durations 300, 100 and none, giving 3 samples, sum 400, min 0, max 300
  // and dropped 2. hidSend adds summaries with counts 4 and 1, sums 200 and 5, minima 10 and 5,
  // and buckets of 2 and 1 per slot.
  auto doc = document({
      finished(configurationWrite, DiagnosticOutcome::success, {.durationNs = 300}),
      finished(configurationWrite, DiagnosticOutcome::success,
               {.sampleDivisor = 64, .durationNs = 100, .dropped = 2}),
      finished(configurationWrite, DiagnosticOutcome::success, {.sampleDivisor = 1}),
      summary(hidSend, {.count = 4,
                        .dropped = 1,
                        .minNs = 10,
                        .maxNs = 90,
                        .sumNs = 200,
                        .buckets = histogram(11, 2)}),
      summary(hidSend,
              {.count = 1, .minNs = 5, .maxNs = 5, .sumNs = 5, .buckets = histogram(11, 1)}),
  });
  ASSERT_EQ(doc.rows.size(), 2u);
  const auto& write = doc.rows[0];
  EXPECT_EQ(write.operation, configurationWrite);
  EXPECT_EQ(write.samples, 3u);
  EXPECT_EQ(write.sumNs, 400u);
  EXPECT_EQ(write.minNs, 0u);  // the sample without a duration counts as 0
  EXPECT_EQ(write.maxNs, 300u);
  EXPECT_EQ(write.dropped, 2u);
  EXPECT_TRUE(write.sampled);  // set by 64, not cleared by the later 1
  const auto& send = doc.rows[1];
  EXPECT_EQ(send.samples, 5u);
  EXPECT_EQ(send.sumNs, 205u);
  EXPECT_EQ(send.minNs, 5u);
  EXPECT_EQ(send.maxNs, 90u);
  EXPECT_EQ(send.dropped, 1u);
  EXPECT_EQ(send.buckets[10], 3u);
  EXPECT_FALSE(send.sampled);
}

// A summary lacking count and minNs adds 0 samples and leaves the minimum at 0, yet its buckets
// are still added.
TEST(MetricDocument, SummaryWithoutCountOrMinimum) {
  auto doc = document({summary(DiagnosticOperation::hidSend, {.buckets = histogram(11, 1)})});
  ASSERT_EQ(doc.rows.size(), 1u);
  EXPECT_EQ(doc.rows[0].samples, 0u);
  EXPECT_EQ(doc.rows[0].minNs, 0u);
  EXPECT_EQ(doc.rows[0].buckets[0], 1u);
}

TEST(MetricDocument, SumsWrap) {
  auto doc = document({
      finished(DiagnosticOperation::launch, DiagnosticOutcome::success, {.durationNs = UINT64_MAX}),
      finished(DiagnosticOperation::launch, DiagnosticOutcome::success, {.durationNs = 2}),
  });
  // UINT64_MAX + 2 wraps modulo 2^64 to 1, with no saturation or error.
  EXPECT_EQ(doc.rows[0].sumNs, 1u);
}

TEST(MetricDocument, RowsAreOrderedByKeyTextAndIndependentOfInputOrder) {
  using enum DiagnosticOperation;
  std::vector<DiagnosticEvent> events = {
      finished(configurationReadBack, DiagnosticOutcome::success, {}),
      finished(configurationRead, DiagnosticOutcome::success, {}),
      finished(configurationRead, std::nullopt, {}),
      finished(configurationRead, DiagnosticOutcome::failed, {}),
      finished(configurationRead, DiagnosticOutcome::success, {}, DiagnosticOrigin::app),
  };
  auto doc = document(events);
  std::vector<std::string> keys;
  for (const auto& row : doc.rows) {
    keys.push_back(std::string(toString(row.operation)) + "-" + std::string(toString(row.origin)) +
                   "-" + std::string(row.outcome ? toString(*row.outcome) : "summary"));
  }
  // The expected order is plain text order of the key. configurationRead comes before
  // configurationReadBack and app before menuBar. Within an origin, failed comes first, then
  // success, then the row without outcome.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "configurationRead-app-success", "configurationRead-menuBar-failed",
                      "configurationRead-menuBar-success", "configurationRead-menuBar-summary",
                      "configurationReadBack-menuBar-success"}));
  std::reverse(events.begin(), events.end());
  // Reversing the input gives an equal document, so row order does not follow input order.
  EXPECT_EQ(document(events), doc);
  // A row without outcome writes no "outcome" member.
  Json row = doc.rows[3];
  EXPECT_FALSE(row.contains("outcome"));
  // A finished sample with no duration still counts as one sample but leaves every bucket at 0,
  // and members are written in name order.
  EXPECT_EQ(writeJson(Json(doc.rows[0])),
            "{\"buckets\":[0,0,0,0,0,0,0,0,0,0,0],\"dropped\":0,\"max_ns\":0,\"min_ns\":0,"
            "\"operation\":\"configurationRead\",\"origin\":\"app\",\"outcome\":\"success\","
            "\"sampled\":false,\"samples\":1,\"sum_ns\":0}");
}

}  // namespace
}  // namespace orvane
