#pragma once

#include <exception>
#include <stop_token>

namespace orvane {

// Thrown when an operation gives up because its task was cancelled. It is
// never a failure: callers that report outcomes treat it as "cancelled".
struct CancellationError : std::exception {
  const char* what() const noexcept override { return "cancelled"; }
};

// Throws CancellationError when a stop was requested on `token`.
inline void checkCancellation(const std::stop_token& token) {
  if (token.stop_requested()) throw CancellationError{};
}

}  // namespace orvane
