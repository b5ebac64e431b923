#pragma once

#include <memory>
#include <utility>

#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"

namespace orvane {

// What the application offers to steer its simulation, present only while it
// simulates: the simulated keyboard hub that stands in for the keyboards
// (unplug, plug in, typed keys). Shared by reference with the composition
// root's ports.
class SimulationControls {
 public:
  explicit SimulationControls(std::shared_ptr<SimulatedKeyboardHub> hub) : hub_(std::move(hub)) {}

  const std::shared_ptr<SimulatedKeyboardHub>& hub() const { return hub_; }

 private:
  std::shared_ptr<SimulatedKeyboardHub> hub_;
};

}  // namespace orvane
