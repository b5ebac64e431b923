#pragma once

#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"

namespace orvane {

// The inert signal port: posting does nothing and every observation ends at
// once, so no signal is delivered, not even within the process.
class ProcessLocalSignals final : public CrossProcessSignalPort {
 public:
  void post(CrossProcessSignal signal) override;
  AsyncStream<Element> observe(CrossProcessSignal signal) override;
};

}  // namespace orvane
