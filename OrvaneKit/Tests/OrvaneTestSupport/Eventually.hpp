#pragma once

#include <chrono>
#include <functional>

namespace orvane::testing {

// Waits until `condition` holds, for a state another thread reaches that the
// test observes through the object under test (a queued waiter, a finished
// subscription). False when it does not hold within `limit`: the limit only
// keeps a broken build from hanging, a passing test never comes near it.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace orvane::testing
