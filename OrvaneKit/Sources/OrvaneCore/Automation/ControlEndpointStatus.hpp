#pragma once

#include <string>
#include <variant>

namespace orvane {

// The state of the application's control socket as last recorded.
struct ControlEndpointStatus {
  // This process serves the socket at `path`.
  struct Listening {
    std::string path;
    friend bool operator==(const Listening&, const Listening&) = default;
  };
  // Another running instance already answers at `path`.
  struct ServedByAnotherInstance {
    std::string path;
    friend bool operator==(const ServedByAnotherInstance&,
                           const ServedByAnotherInstance&) = default;
  };
  // Serving at `path` failed for `reason`.
  struct Unavailable {
    std::string path;
    std::string reason;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  // No control endpoint.
  struct Off {
    friend bool operator==(const Off&, const Off&) = default;
  };

  using Case = std::variant<Listening, ServedByAnotherInstance, Unavailable, Off>;
  Case value = Off{};

  static ControlEndpointStatus listening(std::string path) { return {Listening{std::move(path)}}; }
  static ControlEndpointStatus servedByAnotherInstance(std::string path) {
    return {ServedByAnotherInstance{std::move(path)}};
  }
  static ControlEndpointStatus unavailable(std::string path, std::string reason) {
    return {Unavailable{std::move(path), std::move(reason)}};
  }
  static ControlEndpointStatus off() { return {Off{}}; }

  template <class C>
  const C* as() const noexcept {
    return std::get_if<C>(&value);
  }
  template <class C>
  bool is() const noexcept {
    return std::holds_alternative<C>(value);
  }

  friend bool operator==(const ControlEndpointStatus&, const ControlEndpointStatus&) = default;
};

}  // namespace orvane
