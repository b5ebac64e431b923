#pragma once

#include <functional>

#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// Launching the application at login (on Linux, the XDG autostart entry).
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills both, in this order.
struct LoginItemClient {
  // Whether the application starts at login; never fails.
  std::function<bool()> isEnabled = unimplementedReturning("LoginItemClient", "isEnabled");
  // Registers (true) or unregisters (false) the application; throws what the
  // system's refusal gives.
  std::function<void(bool enabled)> setEnabled =
      unimplementedFailing("LoginItemClient", "setEnabled");

  // Both report "Unimplemented: 'LoginItemClient.<member>'"; isEnabled gives
  // false, setEnabled throws UnimplementedError("setEnabled").
  static LoginItemClient testValue() { return {}; }
  // Off; setEnabled succeeds and changes nothing.
  static LoginItemClient previewValue() {
    return {.isEnabled = [] { return false; }, .setEnabled = [](bool) {}};
  }
};

}  // namespace orvane
