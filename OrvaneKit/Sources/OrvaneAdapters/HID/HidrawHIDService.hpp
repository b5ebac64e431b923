#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneAdapters/HID/HidrawLoopState.hpp"
#include "OrvaneCore/Domain/InputMonitoringPort.hpp"
#include "OrvaneCore/Domain/KeyEventSource.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"

namespace orvane {

// The real-hardware HID service (the design's platform HID service) on
// libudev and hidraw: discovers every hidraw node of one USB vendor ID and
// groups them into keyboards, opens report channels on them, streams key
// events from them, and answers whether this user may use them (the input
// access the design asks the platform about). All its device work runs on
// the loop's HID thread; the port operations may be called from any thread.
//
// Input access: granted when every present node of the vendor opens for
// reading and writing (or none is present, so that the operation that needs
// one reports what is missing), denied when one refuses with EACCES or
// EPERM; never undetermined. The udev rule shipped in packaging/udev grants
// the logged-in user access.
class HidrawHIDService final : public KeyboardDiscoveryPort,
                               public ReportChannelProvider,
                               public KeyEventSource,
                               public InputMonitoringPort {
 public:
  // Starts discovery on the HID thread and returns at once; until it has run,
  // keyboards() may be empty.
  HidrawHIDService(std::shared_ptr<HidrawEventLoop> loop, std::uint16_t vendorID,
                   HidrawOpener opener = openHidrawNode);
  // Ends every channel, key-event stream and updates() stream as if the
  // keyboards were unplugged, and closes every node.
  ~HidrawHIDService() override;
  HidrawHIDService(const HidrawHIDService&) = delete;
  HidrawHIDService& operator=(const HidrawHIDService&) = delete;

  std::vector<KeyboardSummary> keyboards() override;
  AsyncStream<std::vector<KeyboardSummary>> updates() override;
  // libudev's enumeration is complete when it returns, unlike the original
  // platform's matching, which reports present devices a moment later: only
  // a node of the vendor that the udev monitor reported coming, changing or
  // going within `window` makes a list worth settling.
  bool hotPlugWithin(std::chrono::nanoseconds window) override;

  // The first interface of the keyboard (ascending registry ID) that exposes
  // the usage page. Fails with deviceNotFound, interfaceNotFound, accessDenied,
  // openFailed, ioFailed("接口正被另一个操作占用"), or CancellationError when
  // `stop` is already requested.
  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID,
                                                std::stop_token stop) override;

  // Buffers the newest 512 events; the stream ends with deviceNotFound,
  // accessDenied, openFailed or disconnected.
  AsyncStream<Traced<KeyEvent>> keyEvents(KeyboardID keyboard) override;

  InputMonitoringStatus accessStatus() override;
  // Checks again (there is nothing to ask for: the udev rule grants access)
  // and reports the check as a `permission` event.
  bool requestAccess(std::stop_token stop) override;

 private:
  std::shared_ptr<HidrawEventLoop> loop_;
  std::shared_ptr<HidrawLoopState> state_;
  HidrawOpener opener_;
};

}  // namespace orvane
