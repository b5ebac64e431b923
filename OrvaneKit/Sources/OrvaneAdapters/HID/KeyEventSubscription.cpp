/*
 * Wires one subscription to every key interface of a keyboard. start builds a decoder per
 * interface and opens those with key fields. Under the subscription's single token, it registers a
 * sink that decodes into the shared KeyStateTracker, plus a removal observer. Reports flow from
 * the state through handle into the stream. Removal or stop unregisters and closes each interface
 * listed in devices_.
 */
#include "OrvaneAdapters/HID/KeyEventSubscription.hpp"

#include <algorithm>
#include <utility>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

KeyEventSubscription::KeyEventSubscription(Continuation continuation,
                                           KeyCaptureDiagnostics observation,
                                           HidrawLoopState::Token token)
    : continuation_(std::move(continuation)), observation_(std::move(observation)), token_(token) {}

void KeyEventSubscription::start(const KeyboardID& keyboard,
                                 std::shared_ptr<HidrawLoopState> state) {
  // A stop that came before start leaves nothing to open.
  if (stopped_) return;
  state_ = std::move(state);

  struct KeyInterface {
    HidrawLoopState::Interface* interface;
    HIDInputDecoder decoder;
  };
  std::vector<KeyInterface> kept;
  // Decoders are built before anything opens, so a keyboard without key input fails with
  // deviceNotFound without touching a node.
  for (auto* interface : state_->devices(keyboard)) {
    HIDInputDecoder decoder(interface->descriptor);
    if (!decoder.fields.empty()) kept.push_back({interface, std::move(decoder)});
  }
  if (kept.empty()) {
    const auto error = OrvaneError::deviceNotFound(keyboard);
    observation_.fail(error);
    continuation_.finish(std::make_exception_ptr(error));
    return;
  }

  const std::weak_ptr<KeyEventSubscription> weak = weak_from_this();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    auto& [interface, decoder] = kept[i];
    try {
      // devices_ holds only the interfaces opened so far, so the stop in the failure path closes
      // exactly those.
      state_->openDevice(*interface);
    } catch (const OrvaneError& error) {
      observation_.fail(error);
      stop();
      continuation_.finish(std::make_exception_ptr(error));
      return;
    }
    const std::uint64_t registryID = interface->registryID;
    devices_.push_back(registryID);
    state_->setReportSink(registryID, token_,
                          [weak, decoder = std::move(decoder),
                           index = static_cast<int>(i)](const HidrawLoopState::Bytes& report) {
                            if (auto self = weak.lock()) self->handle(report, decoder, index);
                          });
    state_->addRemovalObserver(registryID, token_, [weak, registryID] {
      if (auto self = weak.lock()) self->deviceRemoved(registryID);
    });
  }
}

void KeyEventSubscription::handle(const std::vector<std::uint8_t>& report,
                                  const HIDInputDecoder& decoder, int index) {
  if (stopped_) return;
  // Stamped before decoding, so the recorded decode time includes the decode itself.
  const auto stamp = observation_.stamp();
  const auto decoded = decoder.decode(report);
  if (!decoded) return;
  observation_.recordDecode(stamp);
  // Each interface gets its own block of 256 tracker keys: report ID 3 on the second interface
  // (index 1) becomes 259, so equal report IDs on different interfaces never mix.
  const auto events = tracker_.update(index * 256 + decoded->reportID, decoded->pressed,
                                      ContinuousClock::nowNanoseconds());
  for (const auto& event : events) {
    const auto result = continuation_.yield(Traced<KeyEvent>{event, stamp});
    observation_.recordYield(result);
  }
}

void KeyEventSubscription::deviceRemoved(std::uint64_t registryID) {
  // Gone with the node: the service dropped its count, sinks and observers.
  devices_.erase(std::remove(devices_.begin(), devices_.end(), registryID), devices_.end());
  observation_.finish(DiagnosticOutcome::disconnected);
  continuation_.finish(std::make_exception_ptr(OrvaneError::disconnected()));
  stop();
}

void KeyEventSubscription::stop() {
  if (stopped_) return;
  stopped_ = true;
  observation_.finish(DiagnosticOutcome::stopped);
  if (state_) {
    for (const auto registryID : devices_) {
      state_->setReportSink(registryID, token_, nullptr);
      state_->removeRemovalObserver(registryID, token_);
      state_->closeDevice(registryID);
    }
  }
  devices_.clear();
}

}  // namespace orvane
