#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Protocol/ChannelGate.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneCore/Protocol/GatedChannel.hpp"

namespace orvane {

// The provider every keyboard service opens its channels through. Opening
// takes, in this order, the in-process gate of (keyboard, usage page), a
// `session` lease of the keyboard from the device lock, and the wrapped
// provider's channel; the GatedChannel it returns gives lease and gate back
// when it is closed or dropped. A failing step gives back what was taken
// before it, in reverse order, and its error reaches the caller unchanged.
//
// Two channels of one keyboard on different usage pages (vendor and update
// interface) are gated separately; the lease covers the whole keyboard, and
// the lock lets one process's leases of one keyboard nest.
//
// Copies share the gate (and the lock and the wrapped provider); the services
// of one process share one gate.
class ExclusiveChannelProvider final : public ReportChannelProvider {
 public:
  struct Key {
    KeyboardID keyboard;
    std::uint16_t usagePage = 0;

    friend bool operator==(const Key&, const Key&) = default;

    // Feeds vendor ID, product ID, location ID and usage page, in that order.
    struct Hash {
      std::size_t operator()(const Key& key) const noexcept;
    };
  };

  using Gate = ChannelGate<Key, Key::Hash>;

  ExclusiveChannelProvider(std::shared_ptr<ReportChannelProvider> base, std::shared_ptr<Gate> gate,
                           std::shared_ptr<DeviceLockPort> lock, Diagnostics diagnostics);

  // Waits first in the gate's queue, then for the lease; `stop` ends either
  // wait with CancellationError. The lock's errors (OrvaneError::deviceBusy
  // when another process keeps the keyboard) and the wrapped provider's pass
  // through unchanged. The arguments reach the wrapped provider unchanged.
  // Traced as channelQueue (the wait for the gate), channelResume, channelOpen
  // and channelHeld (from the grant to the release).
  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID,
                                                std::stop_token stop) override;

  const std::shared_ptr<ReportChannelProvider>& base() const { return base_; }
  const std::shared_ptr<Gate>& gate() const { return gate_; }
  const std::shared_ptr<DeviceLockPort>& lock() const { return lock_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

 private:
  std::shared_ptr<ReportChannelProvider> base_;
  std::shared_ptr<Gate> gate_;
  std::shared_ptr<DeviceLockPort> lock_;
  Diagnostics diagnostics_;
};

}  // namespace orvane

template <>
struct std::hash<orvane::ExclusiveChannelProvider::Key> {
  std::size_t operator()(const orvane::ExclusiveChannelProvider::Key& key) const noexcept {
    return orvane::ExclusiveChannelProvider::Key::Hash{}(key);
  }
};
