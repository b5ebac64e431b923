#pragma once

#include <utility>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/Subscribers.hpp"

namespace orvane {

// A new stream (unbounded) that delivers `values` once and then stays open
// without a producer, until its consumer ends it by destroying or cancelling
// it or by stopping its wait: what a preview value gives for a live stream
// that would deliver more later.
template <class T>
AsyncStream<T> openSampleStream(std::vector<T> values = {}) {
  // Keeps every open continuation until its stream ends, so that the stream
  // never finishes for want of a producer.
  static const Subscribers<T> keptOpen;
  auto [stream, continuation] = AsyncStream<T>::make(BufferingPolicy::unbounded());
  for (auto& value : values) continuation.yield(std::move(value));
  keptOpen.add(std::move(continuation));
  return std::move(stream);
}

// A new stream that has already finished, without an error.
template <class T>
AsyncStream<T> finishedSampleStream() {
  auto [stream, continuation] = AsyncStream<T>::make(BufferingPolicy::unbounded());
  continuation.finish();
  return std::move(stream);
}

}  // namespace orvane
