/*
 * Polls a condition every 200 microseconds until it holds or a steady-clock deadline passes.
 */
#include "OrvaneTestSupport/Eventually.hpp"

#include <thread>

namespace orvane::testing {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Checked after the condition, so a zero limit still tests it once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace orvane::testing
