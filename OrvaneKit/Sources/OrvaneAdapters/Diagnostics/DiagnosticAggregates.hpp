#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// The upper bounds (inclusive, nanoseconds) of the latency histogram's first
// ten slots: 10 µs, 50 µs, 100 µs, 500 µs, 1 ms, 5 ms, 10 ms, 50 ms, 100 ms,
// 1 s. The eleventh slot holds what lies above the last. The metrics document
// of an export publishes the same list.
inline constexpr std::array<std::uint64_t, 10> kDiagnosticLatencyBucketBounds = {
    10'000,    50'000,     100'000,    500'000,     1'000'000,
    5'000'000, 10'000'000, 50'000'000, 100'000'000, 1'000'000'000};
inline constexpr std::size_t kDiagnosticLatencyBucketCount = 11;

// Per-operation latency summaries of the events too frequent to record one by
// one: for each operation, origin and outcome a running count, sum, minimum,
// maximum, dropped count, peak and eleven-slot histogram, turned into one
// summary event once it covers a second. At most kMaxKeys keys are held; a
// sample of a new key beyond that is lost. Sums and counters wrap. Called
// from any thread; summary events are built outside the lock.
class DiagnosticAggregates {
 public:
  static constexpr std::size_t kMaxKeys = 128;
  static constexpr std::uint64_t kWindowNs = 1'000'000'000ull;

  struct Key {
    DiagnosticOperation operation = DiagnosticOperation::launch;
    DiagnosticOrigin origin = DiagnosticOrigin::background;
    std::optional<DiagnosticOutcome> outcome;  // absent is a value of its own

    friend bool operator==(const Key&, const Key&) = default;
  };

  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept;
  };

  struct Bucket {
    std::uint64_t count = 0;
    std::uint64_t sum = 0;
    std::uint64_t min = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t max = 0;
    std::uint64_t dropped = 0;
    std::uint64_t peak = 0;
    std::array<std::uint64_t, kDiagnosticLatencyBucketCount> buckets{};
    std::uint64_t start = 0;              // monotonic nanoseconds of the opening sample
    std::optional<TraceContext> context;  // of the opening sample

    friend bool operator==(const Bucket&, const Bucket&) = default;
  };

  struct Closed {
    Key key;
    Bucket bucket;
  };

  // Adds one sample. Returns the key's bucket when this sample closed it (one
  // second or more after it opened); the next sample opens a fresh one.
  std::optional<Closed> record(const Key& key, std::uint64_t durationNs, std::uint64_t dropped,
                               std::optional<std::uint64_t> peak,
                               const std::optional<TraceContext>& context, std::uint64_t now);

  // The summary event of a bucket: phase summary, the bucket's context (or a
  // new root with the key's origin), count, dropped, peak, window, min, max,
  // sum and the eleven counters; elapsedNs = now.
  static DiagnosticEvent summaryEvent(const Key& key, const Bucket& bucket, std::uint64_t now);

  // Empties the table and returns one summary event per key it held.
  std::vector<DiagnosticEvent> drain(std::uint64_t now);

  // The histogram slot of a duration.
  static std::size_t slot(std::uint64_t durationNs);

 private:
  std::mutex mutex_;
  std::unordered_map<Key, Bucket, KeyHash> state_;
};

}  // namespace orvane
