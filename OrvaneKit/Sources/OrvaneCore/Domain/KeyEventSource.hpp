#pragma once

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Diagnostics/Traced.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"

namespace orvane {

// Streams a keyboard's key transitions, each with its diagnostics stamp.
class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;

  // Every key transition of the keyboard; the stream can end with an error.
  // Destroying the stream ends the subscription.
  virtual AsyncStream<Traced<KeyEvent>> keyEvents(KeyboardID keyboard) = 0;
};

}  // namespace orvane
