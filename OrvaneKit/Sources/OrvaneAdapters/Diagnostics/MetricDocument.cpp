/*
 * Folds diagnostic events into one row per operation, origin and outcome, then copies the rows out
 * in key order. Summaries add their counts and sums, and finished events add one sample each.
 * Every update is a sum, min or max, so the order in which events are added does not change the
 * result. The to_json overloads write the document with its fixed bucket bounds.
 */
#include "OrvaneAdapters/Diagnostics/MetricDocument.hpp"

#include <algorithm>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void MetricDocument::Builder::add(const DiagnosticEvent& event) {
  const auto& metrics = event.metrics;
  // A histogram counts only when it has exactly kBucketCount slots; a summary without one is
  // skipped entirely.
  const bool hasHistogram = metrics.buckets && metrics.buckets->size() == kBucketCount;
  bool summary = false;
  switch (event.phase) {
    case DiagnosticPhase::summary:
      if (!hasHistogram) return;
      summary = true;
      break;
    case DiagnosticPhase::finished:
      // High-frequency operations contribute only through their summaries, so counting their
      // finished events as well would count each sample twice.
      if (isHighFrequency(event.operation)) return;
      break;
    case DiagnosticPhase::began:
    case DiagnosticPhase::changed:
      return;
  }

  std::string key(toString(event.operation));
  key += '-';
  key += toString(event.context.origin);
  key += '-';
  // The key joins the texts of the operation, origin and outcome with hyphens. A record without an
  // outcome ends in "summary", so it gets its own row.
  key += event.outcome ? toString(*event.outcome) : std::string_view("summary");
  auto [found, inserted] = rows_.try_emplace(std::move(key));
  Row& row = found->second;
  if (inserted) {
    row.operation = event.operation;
    row.origin = event.context.origin;
    row.outcome = event.outcome;
  }

  // Unsigned arithmetic wraps modulo 2^64 by definition.
  if (summary) {
    row.samples += metrics.count.value_or(0);
    row.sumNs += metrics.sumNs.value_or(0);
    // A missing minNs counts as 0 and pulls the row's minimum down to 0. A row starts at
    // UINT64_MAX, so its first real value always replaces that start.
    row.minNs = std::min(row.minNs, metrics.minNs.value_or(0));
    row.maxNs = std::max(row.maxNs, metrics.maxNs.value_or(0));
  } else {
    // A finished event without a duration still counts as one sample of 0 ns.
    const auto duration = metrics.durationNs.value_or(0);
    row.samples += 1;
    row.sumNs += duration;
    row.minNs = std::min(row.minNs, duration);
    row.maxNs = std::max(row.maxNs, duration);
  }
  row.dropped += metrics.dropped.value_or(0);
  // A histogram of any other length is ignored, never read past its end.
  if (hasHistogram) {
    for (std::size_t index = 0; index < kBucketCount; ++index) {
      row.buckets[index] += (*metrics.buckets)[index];
    }
  }
  // The flag is sticky: one sampled event marks the whole row.
  if (metrics.sampleDivisor && *metrics.sampleDivisor > 1) row.sampled = true;
}

MetricDocument MetricDocument::Builder::build() const {
  MetricDocument document;
  document.rows.reserve(rows_.size());
  // std::map orders the key texts by their bytes, which for these ASCII keys
  // is the order of their code points.
  for (const auto& [key, row] : rows_) document.rows.push_back(row);
  return document;
}

void to_json(Json& json, const MetricDocument::Row& value) {
  json = Json{{"buckets", value.buckets}, {"dropped", value.dropped},     {"max_ns", value.maxNs},
              {"min_ns", value.minNs},    {"operation", value.operation}, {"origin", value.origin},
              {"sampled", value.sampled}, {"samples", value.samples},     {"sum_ns", value.sumNs}};
  if (value.outcome) json["outcome"] = *value.outcome;
}

void to_json(Json& json, const MetricDocument& value) {
  json = Json{{"bucket_upper_bounds_ns", MetricDocument::kBucketUpperBoundsNs},
              {"rows", value.rows},
              {"unit", value.unit}};
  // Writes rows as an explicit empty array when there are none.
  if (value.rows.empty()) json["rows"] = Json::array();
}

}  // namespace orvane
