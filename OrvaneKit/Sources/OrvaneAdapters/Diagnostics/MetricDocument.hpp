#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// "metrics.json" of a diagnostic export: latency statistics per operation,
// origin and outcome, from the same records as "events.ndjson". Each row
// counts its samples in eleven buckets against ten bounds that the document
// states once; readers approximate quantiles from them.
//
// Two kinds of record contribute: summaries carrying an eleven-slot histogram
// (any other summary is ignored), and finished events of the operations that
// are recorded one by one (the high-frequency operations reach the document
// only through their summaries). Sums and counts wrap modulo 2^64. The result
// depends only on the set of events, not on their order.
struct MetricDocument {
  static constexpr std::size_t kBucketCount = 11;
  static constexpr std::array<std::uint64_t, 10> kBucketUpperBoundsNs = {
      10'000,    50'000,     100'000,    500'000,     1'000'000,
      5'000'000, 10'000'000, 50'000'000, 100'000'000, 1'000'000'000};

  struct Row {
    DiagnosticOperation operation = DiagnosticOperation::launch;
    DiagnosticOrigin origin = DiagnosticOrigin::background;
    std::optional<DiagnosticOutcome> outcome;
    std::uint64_t samples = 0;
    std::uint64_t sumNs = 0;
    std::uint64_t minNs = UINT64_MAX;
    std::uint64_t maxNs = 0;
    std::uint64_t dropped = 0;
    std::array<std::uint64_t, kBucketCount> buckets{};
    bool sampled = false;

    friend bool operator==(const Row&, const Row&) = default;
  };

  // Adds events one at a time, then gives the document.
  class Builder {
   public:
    void add(const DiagnosticEvent& event);
    MetricDocument build() const;

   private:
    // Keyed by "operation-origin-outcome" ("summary" without an outcome), so
    // that the rows come out in the order of their key texts.
    std::map<std::string, Row> rows_;
  };

  std::string unit = "nanoseconds";
  std::vector<Row> rows;

  // The document of the events of `records` (anything with an `event`).
  template <class Records>
  static MetricDocument fromRecords(const Records& records) {
    Builder builder;
    for (const auto& record : records) builder.add(record.event);
    return builder.build();
  }

  friend bool operator==(const MetricDocument&, const MetricDocument&) = default;
};

// Snake-case members: "bucket_upper_bounds_ns", "rows", "unit"; each row
// "buckets", "dropped", "max_ns", "min_ns", "operation", "origin", "outcome"
// (only when set), "sampled", "samples", "sum_ns".
void to_json(Json& json, const MetricDocument::Row& value);
void to_json(Json& json, const MetricDocument& value);

}  // namespace orvane
