#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

// A failure carried by an action: the text to show a person
// (userFacingMessage, as the presentation layer words it) and the original
// exception, so that a reducer can still tell its case:
//
//   if (const auto* device = error.as<OrvaneError>()) ...
//
// Two errors are equal when their messages are.
class Error {
 public:
  template <class E>
  requires std::derived_from<E, std::exception>
  explicit Error(E error)
      : message_(messageOf(error)), exception_(std::make_exception_ptr(std::move(error))) {}

  // The exception being handled; call it in its catch block (outside one,
  // only the message of `handled` is kept).
  static Error current(const std::exception& handled);

  const std::string& userFacingMessage() const { return message_; }
  const std::exception_ptr& exception() const { return exception_; }

  // The original exception as an E, or null when it is not one.
  template <class E>
  const E* as() const {
    if (!exception_) return nullptr;
    try {
      std::rethrow_exception(exception_);
    } catch (const E& error) {
      // The exception_ptr keeps the object alive; rethrowing does not copy it.
      return &error;
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  friend bool operator==(const Error& a, const Error& b) { return a.message_ == b.message_; }

 private:
  Error(std::string message, std::exception_ptr exception)
      : message_(std::move(message)), exception_(std::move(exception)) {}
  static std::string messageOf(const std::exception& error);

  std::string message_;
  std::exception_ptr exception_;
};

// The value of an operation or why it failed.
template <class T>
using Result = std::variant<T, Error>;

// Runs `operation` and returns its value, or the error it threw as an Error.
// CancellationError is not a failure and propagates: a cancelled effect sends
// nothing. An operation without a value gives Result<std::monostate>. Only
// std::exception and what derives from it is caught.
template <class F>
auto resultOf(F&& operation) {
  using Value = std::invoke_result_t<F&&>;
  using Stored =
      std::conditional_t<std::is_void_v<Value>, std::monostate, std::remove_cvref_t<Value>>;
  try {
    if constexpr (std::is_void_v<Value>) {
      std::invoke(std::forward<F>(operation));
      return Result<Stored>{std::in_place_index<0>};
    } else {
      return Result<Stored>{std::in_place_index<0>, std::invoke(std::forward<F>(operation))};
    }
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    return Result<Stored>{std::in_place_index<1>, Error::current(error)};
  }
}

}  // namespace orvane
