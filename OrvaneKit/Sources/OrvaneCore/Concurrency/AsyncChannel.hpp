#pragma once

#include "OrvaneCore/Concurrency/AsyncStream.hpp"

namespace orvane {

// A channel of values is the same primitive as a stream: the continuation is
// the sending end and finish() closes it; the receiving end is the stream
// handle, and the subscription ends when that handle is destroyed.
template <class T>
using AsyncChannel = AsyncStream<T>;

}  // namespace orvane
