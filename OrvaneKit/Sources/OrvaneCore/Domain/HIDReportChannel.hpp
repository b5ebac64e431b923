#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <vector>

namespace orvane {

// One open channel to one HID interface of a keyboard; every report protocol
// (the vendor protocol, the firmware update protocol) runs over it. The owner
// closes it.
class HIDReportChannel {
 public:
  virtual ~HIDReportChannel() = default;

  // Length in bytes of the output reports of the channel's report ID.
  virtual int outputReportLength() const = 0;
  // Report IDs of the input reports the interface produces.
  virtual std::set<std::uint8_t> inputReportIDs() const = 0;

  // Sends one output report whose first byte is the report ID. An empty
  // report has no report ID and is refused with OrvaneError::ioFailed.
  // Fails with an OrvaneError, `disconnected` when the device is gone.
  void send(std::span<const std::uint8_t> report);

  // The oldest input report not taken yet, waiting up to `timeout`; nothing
  // when none arrives in time. Fails with OrvaneError::disconnected once the
  // channel is closed (also for a receive that is waiting then), with
  // OrvaneError::ioFailed("同一通道上存在并发读取") when another receive is
  // already waiting, and with CancellationError when `stop` is requested.
  virtual std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                           std::stop_token stop) = 0;

  // Drops every input report that has arrived and not been taken.
  virtual void discardPending() = 0;
  // Closes the channel; afterwards no report is delivered. Never fails.
  virtual void close() = 0;

 protected:
  // `report` is never empty here.
  virtual void sendReport(std::span<const std::uint8_t> report) = 0;
};

// The error text of a second receive waiting on the same channel.
inline constexpr const char* kConcurrentReceiveText = "同一通道上存在并发读取";

}  // namespace orvane
