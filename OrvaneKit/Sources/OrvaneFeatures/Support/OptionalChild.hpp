#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace orvane {

// The process-wide source of OptionalChild instance numbers (never 0).
std::uint64_t nextChildInstance();

// A child feature's state that its parent may hold or not (the page of the
// keyboard the main window shows), like std::optional, plus an instance number
// that says which built state it is. The number is kept out of ==: two states
// are equal by their values alone. Assigning or emplacing a value makes a new
// instance, also for a value equal to the old one (a page built again for the
// same keyboard); copies and changes made in place keep it. When the parent's
// reducer replaces or drops an instance, ifLet (Reducer.hpp) ends every effect
// that instance started.
template <class T>
class OptionalChild {
 public:
  using value_type = T;

  OptionalChild() = default;
  OptionalChild(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  OptionalChild(T value)            // NOLINT(google-explicit-constructor)
      : value_(std::move(value)), instance_(nextChildInstance()) {}

  OptionalChild& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  OptionalChild& operator=(T value) {
    value_ = std::move(value);
    instance_ = nextChildInstance();
    return *this;
  }

  template <class... Args>
  T& emplace(Args&&... args) {
    value_.emplace(std::forward<Args>(args)...);
    instance_ = nextChildInstance();
    return *value_;
  }
  void reset() {
    value_.reset();
    instance_ = 0;
  }

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& value() { return value_.value(); }
  const T& value() const { return value_.value(); }
  const std::optional<T>& optional() const { return value_; }

  // Which built state this is; 0 when absent.
  std::uint64_t instance() const { return instance_; }

  friend bool operator==(const OptionalChild& a, const OptionalChild& b) {
    return a.value_ == b.value_;
  }
  friend bool operator==(const OptionalChild& a, std::nullopt_t) { return !a.value_; }

 private:
  std::optional<T> value_;
  std::uint64_t instance_ = 0;
};

}  // namespace orvane
