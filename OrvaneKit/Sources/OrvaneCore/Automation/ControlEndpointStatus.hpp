#pragma once

#include <string>
#include <variant>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// The state of the application's control socket as last recorded.
struct ControlEndpointStatus : CaseAccess<ControlEndpointStatus> {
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

  static ControlEndpointStatus listening(std::string path) {
    return of(Listening{std::move(path)});
  }
  static ControlEndpointStatus servedByAnotherInstance(std::string path) {
    return of(ServedByAnotherInstance{std::move(path)});
  }
  static ControlEndpointStatus unavailable(std::string path, std::string reason) {
    return of(Unavailable{std::move(path), std::move(reason)});
  }
  static ControlEndpointStatus off() { return of(Off{}); }

  friend bool operator==(const ControlEndpointStatus&, const ControlEndpointStatus&) = default;
};

}  // namespace orvane
