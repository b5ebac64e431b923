#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

// The one error in which a shortcut action, and the preset query, reports
// that keyboard automation failed. Its message is shown verbatim; it is never
// looked up as a key.
class IntentFailure : public std::exception, public UserFacingError {
 public:
  explicit IntentFailure(std::string message) : message_(std::move(message)) {}

  std::string message() const override { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

  friend bool operator==(const IntentFailure& a, const IntentFailure& b) {
    return a.message_ == b.message_;
  }

 private:
  std::string message_;
};

// Runs `body` and applies the shortcuts' error rule to what it throws: a
// cancellation leaves as a new CancellationError, any other error as an
// IntentFailure carrying the error's user-facing message.
template <class Body>
std::invoke_result_t<Body&> applyingIntentErrorRule(Body&& body) {
  try {
    return body();
  } catch (const CancellationError&) {
    throw CancellationError{};
  } catch (const std::exception& error) {
    throw IntentFailure(userFacingMessage(error));
  }
}

}  // namespace orvane
