/*
 * An inert signal port: posted signals vanish and every observation ends at once.
 */
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"

namespace orvane {

void ProcessLocalSignals::post(CrossProcessSignal) {}

AsyncStream<CrossProcessSignalPort::Element> ProcessLocalSignals::observe(CrossProcessSignal) {
  auto [stream, continuation] = AsyncStream<Element>::make();
  // The consumer's first next() answers nullopt.
  continuation.finish();
  return std::move(stream);
}

}  // namespace orvane
