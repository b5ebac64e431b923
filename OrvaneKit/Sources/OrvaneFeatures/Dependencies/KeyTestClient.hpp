#pragma once

#include <functional>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Diagnostics/Traced.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneFeatures/Dependencies/SampleStreams.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// What the key tester needs: the access to the keyboards' input that key
// capture requires (on Linux, read and write access to the maker's hidraw
// nodes, granted by the packaged udev rule), the key events of one keyboard,
// and keeping the application's own key handling quiet during a test. No
// member fails.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills all five, in this order.
struct KeyTestClient {
  // The access now, without asking anyone.
  std::function<InputMonitoringStatus()> accessStatus = unimplementedReturning(
      "KeyTestClient", "accessStatus", [] { return InputMonitoringStatus::undetermined; });
  // Checks again (blocking); true when access is granted.
  std::function<bool()> requestAccess = unimplementedReturning("KeyTestClient", "requestAccess");
  // Shows the guidance that grants access (the in-app dialog with the udev
  // rule).
  std::function<void()> openAccessSettings =
      unimplementedReturning("KeyTestClient", "openAccessSettings");
  // A new stream of the keyboard's keys going down and up, in order,
  // returning at once. It never finishes by itself; it ends with
  // OrvaneError::deviceNotFound when no such keyboard is attached,
  // OrvaneError::disconnected when it is removed, or the failure to open its
  // input; the capture stops when the consumer drops it.
  std::function<AsyncStream<Traced<KeyEvent>>(const KeyboardID& keyboard)> keyEvents =
      unimplementedReturning("KeyTestClient", "keyEvents",
                             [] { return finishedSampleStream<Traced<KeyEvent>>(); });
  // Blocks until the calling task's stop token is requested, keeping key
  // presses from reaching the application's windows, controls and shortcuts
  // meanwhile; returns (without throwing) once stopped.
  std::function<void()> suppressAppKeyEvents =
      unimplementedReturning("KeyTestClient", "suppressAppKeyEvents");

  // Every member reports "Unimplemented: 'KeyTestClient.<member>'", then:
  // undetermined, false, nothing, a finished stream (no error), at once.
  static KeyTestClient testValue() { return {}; }
  // Access granted; a key stream that delivers nothing and stays open;
  // suppression returns at once.
  static KeyTestClient previewValue() {
    return {
        .accessStatus = [] { return InputMonitoringStatus::granted; },
        .requestAccess = [] { return true; },
        .openAccessSettings = [] {},
        .keyEvents = [](const KeyboardID&) { return openSampleStream<Traced<KeyEvent>>(); },
        .suppressAppKeyEvents = [] {},
    };
  }
};

}  // namespace orvane
