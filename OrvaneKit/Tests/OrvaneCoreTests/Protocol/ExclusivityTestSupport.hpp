#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace orvane::testing {

// Waits for another thread to reach a state that the test observes through
// the object under test (a queued waiter, a pending write). The limit only
// keeps a broken build from hanging; a passing test never comes near it.
inline bool eventually(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace orvane::testing
