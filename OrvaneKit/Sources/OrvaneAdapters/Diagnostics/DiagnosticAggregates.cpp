/*
 * Accumulates latency samples per key in a table guarded by mutex_. record adds one sample and
 * hands back a bucket once its window has run, while drain takes the whole table at once.
 * summaryEvent turns a bucket into an event without touching the table, so drain builds its events
 * after releasing the lock.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticAggregates.hpp"

#include <algorithm>
#include <utility>

namespace orvane {

std::size_t DiagnosticAggregates::KeyHash::operator()(const Key& key) const noexcept {
  // Absent maps to 0 and each outcome to its value plus 1, so absence and the first outcome hash
  // apart. For example, operation 2, origin 1, outcome 0 gives (2*16+1)*32+1 = 1057.
  std::size_t outcome = key.outcome ? static_cast<std::size_t>(*key.outcome) + 1 : 0;
  return (static_cast<std::size_t>(key.operation) * 16 + static_cast<std::size_t>(key.origin)) *
             32 +
         outcome;
}

std::size_t DiagnosticAggregates::slot(std::uint64_t durationNs) {
  for (std::size_t index = 0; index < kDiagnosticLatencyBucketBounds.size(); ++index) {
    // Bounds are inclusive: 10'000 ns falls in slot 0, 10'001 in slot 1, and anything above
    // 1'000'000'000 in slot 10.
    if (durationNs <= kDiagnosticLatencyBucketBounds[index]) return index;
  }
  return kDiagnosticLatencyBucketBounds.size();
}

std::optional<DiagnosticAggregates::Closed> DiagnosticAggregates::record(
    const Key& key, std::uint64_t durationNs, std::uint64_t dropped,
    std::optional<std::uint64_t> peak, const std::optional<TraceContext>& context,
    std::uint64_t now) {
  std::lock_guard lock(mutex_);
  auto found = state_.find(key);
  if (found == state_.end()) {
    // With the table full, a sample of a new key is dropped while existing keys keep counting.
    if (!state_.empty() && state_.size() >= kMaxKeys) return std::nullopt;
    Bucket opened;
    opened.start = now;
    opened.context = context;
    found = state_.emplace(key, std::move(opened)).first;
  }
  Bucket& bucket = found->second;
  bucket.count += 1;
  bucket.sum += durationNs;
  bucket.min = std::min(bucket.min, durationNs);
  bucket.max = std::max(bucket.max, durationNs);
  bucket.dropped += dropped;
  if (peak) bucket.peak = std::max(bucket.peak, *peak);
  bucket.buckets[slot(durationNs)] += 1;
  // The now >= start test keeps an earlier now from wrapping the unsigned difference. A bucket
  // opened at 5 s closes with a sample at 6 s, and that sample is counted in it.
  if (now >= bucket.start && now - bucket.start >= kWindowNs) {
    Closed closed{key, std::move(bucket)};
    state_.erase(found);
    return closed;
  }
  return std::nullopt;
}

DiagnosticEvent DiagnosticAggregates::summaryEvent(const Key& key, const Bucket& bucket,
                                                   std::uint64_t now) {
  DiagnosticEvent event;
  event.operation = key.operation;
  event.phase = DiagnosticPhase::summary;
  event.context = bucket.context ? *bucket.context : TraceContext::make(std::nullopt, key.origin);
  event.outcome = key.outcome;
  event.failure = std::nullopt;
  event.metrics.count = bucket.count;
  event.metrics.dropped = bucket.dropped;
  event.metrics.peak = bucket.peak;
  // Clamped to 0 when now precedes the bucket's start.
  event.metrics.windowNs = now >= bucket.start ? now - bucket.start : 0;
  event.metrics.minNs = bucket.min;
  event.metrics.maxNs = bucket.max;
  event.metrics.sumNs = bucket.sum;
  event.metrics.buckets = std::vector<std::uint64_t>(bucket.buckets.begin(), bucket.buckets.end());
  event.elapsedNs = now;
  return event;
}

std::vector<DiagnosticEvent> DiagnosticAggregates::drain(std::uint64_t now) {
  std::unordered_map<Key, Bucket, KeyHash> taken;
  {
    std::lock_guard lock(mutex_);
    // Swapping leaves an empty table, so samples recorded while events are built open fresh
    // buckets.
    taken.swap(state_);
  }
  std::vector<DiagnosticEvent> events;
  events.reserve(taken.size());
  for (const auto& [key, bucket] : taken) events.push_back(summaryEvent(key, bucket, now));
  return events;
}

}  // namespace orvane
