#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvane {

// The load state of one item a feature reads from a service: not asked for
// yet, being read, read, or failed with the message to show. A plain value;
// it keeps no history of earlier states.
//
//   state.configuration = Loadable<KeyboardConfiguration>::loading();
//   if (auto* configuration = state.configuration.value()) ...
template <class T>
class Loadable {
 public:
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Loading {
    friend bool operator==(const Loading&, const Loading&) = default;
  };
  struct Loaded {
    T value;
    friend bool operator==(const Loaded&, const Loaded&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  using Case = std::variant<Idle, Loading, Loaded, Failed>;

  // Idle.
  Loadable() = default;

  static Loadable idle() { return Loadable{Idle{}}; }
  static Loadable loading() { return Loadable{Loading{}}; }
  static Loadable loaded(T value) { return Loadable{Loaded{std::move(value)}}; }
  static Loadable failed(std::string message) { return Loadable{Failed{std::move(message)}}; }

  const Case& state() const noexcept { return state_; }

  bool isIdle() const noexcept { return std::holds_alternative<Idle>(state_); }
  bool isLoading() const noexcept { return std::holds_alternative<Loading>(state_); }

  // The value of `loaded`; nullptr in the three other cases.
  const T* value() const noexcept {
    const auto* loaded = std::get_if<Loaded>(&state_);
    return loaded ? &loaded->value : nullptr;
  }
  T* value() noexcept {
    auto* loaded = std::get_if<Loaded>(&state_);
    return loaded ? &loaded->value : nullptr;
  }

  // The message of `failed` (which may be empty); nullptr in the three other
  // cases.
  const std::string* failureMessage() const noexcept {
    const auto* failed = std::get_if<Failed>(&state_);
    return failed ? &failed->message : nullptr;
  }

  // Same case, and for `loaded` equal values, for `failed` the same message
  // byte for byte.
  friend bool operator==(const Loadable&, const Loadable&) = default;

 private:
  explicit Loadable(Case state) : state_(std::move(state)) {}

  Case state_;
};

}  // namespace orvane
