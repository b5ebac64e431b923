#pragma once

#include <optional>
#include <utility>

namespace orvane::testing {

// The `Error` that `body` throws, or nothing when it returns; any other
// exception passes through. One value to compare, so that a test states the
// exact error it expects:
//   EXPECT_EQ(thrownError<OrvaneError>([&] { store.load(); }), OrvaneError::storage("…"));
template <class Error, class Body>
std::optional<Error> thrownError(Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace orvane::testing
