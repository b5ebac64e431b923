#pragma once

#include <optional>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane::testing {

// What a stream holds right now, read without waiting: the values already
// delivered, then whether it has ended (a finishing error is rethrown) or is
// still open. A stream is only ever read with a deadline that has passed, so
// that a stream that wrongly stays open fails the test instead of hanging it.
template <class T>
struct StreamProbe {
  std::vector<T> values;
  bool open = false;
};

template <class T>
StreamProbe<T> probe(AsyncStream<T>& stream) {
  StreamProbe<T> result;
  while (true) {
    NextResult<T> next = stream.nextUntil(Deadline::at(Deadline::Clock::now()));
    if (next.timedOut) {
      result.open = true;
      return result;
    }
    if (!next.value) return result;
    result.values.push_back(std::move(*next.value));
  }
}

}  // namespace orvane::testing
