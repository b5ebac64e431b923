#pragma once

#include <string>

namespace orvane::testing {

// Leaves a socket file at `path` that nobody listens on, as a crashed server
// leaves it: a connect there is refused. Throws std::runtime_error when the
// socket cannot be bound.
void leaveStaleSocket(const std::string& path);

}  // namespace orvane::testing
