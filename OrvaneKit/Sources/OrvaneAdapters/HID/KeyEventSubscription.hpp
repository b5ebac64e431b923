#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvaneAdapters/HID/HidrawLoopState.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Diagnostics/KeyCaptureDiagnostics.hpp"
#include "OrvaneCore/Diagnostics/Traced.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/HID/HIDInputDecoder.hpp"
#include "OrvaneCore/HID/KeyStateTracker.hpp"

namespace orvane {

// Turns the input reports of a keyboard's key interfaces into one stream of
// key transitions. It opens every interface whose report descriptor has key
// input through the shared open count (never exclusively: the keyboard keeps
// typing, and report channels work beside it), decodes each report with that
// interface's own descriptor and reports transitions of the union of all
// pressed sets. Every member runs on the HID thread.
class KeyEventSubscription : public std::enable_shared_from_this<KeyEventSubscription> {
 public:
  using Continuation = AsyncStream<Traced<KeyEvent>>::Continuation;

  KeyEventSubscription(Continuation continuation, KeyCaptureDiagnostics observation,
                       HidrawLoopState::Token token);

  // Opens the keyboard's key interfaces and listens to them. A keyboard that
  // is not there or has no key interface finishes the stream with
  // deviceNotFound; an interface that cannot be opened finishes it with the
  // open's error, after releasing those opened before.
  void start(const KeyboardID& keyboard, std::shared_ptr<HidrawLoopState> state);
  // Stops listening and closes what start opened; never finishes the stream.
  // Idempotent.
  void stop();

 private:
  void handle(const std::vector<std::uint8_t>& report, const HIDInputDecoder& decoder, int index);
  void deviceRemoved(std::uint64_t registryID);

  Continuation continuation_;
  KeyCaptureDiagnostics observation_;
  HidrawLoopState::Token token_;
  std::shared_ptr<HidrawLoopState> state_;
  std::vector<std::uint64_t> devices_;  // registry IDs, in registration order
  KeyStateTracker tracker_;
  bool stopped_ = false;
};

}  // namespace orvane
