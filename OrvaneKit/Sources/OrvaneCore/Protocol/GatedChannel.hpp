#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"

namespace orvane {

// A channel opened through the exclusive provider: forwards everything to the
// channel it wraps and gives back what the opening took (the device lease and
// the gate key) exactly once, when it is closed or destroyed, whichever comes
// first; close and destruction may race.
//
// Forwarding does not check whether the channel was released: calls after
// close() reach the closed channel underneath and get what it answers.
class GatedChannel final : public HIDReportChannel {
 public:
  // Runs once; must not throw.
  using Releaser = std::function<void()>;

  GatedChannel(std::shared_ptr<HIDReportChannel> base, Releaser releaser);
  // Releases (if close() has not) without closing the wrapped channel, which
  // is dropped before the release, so that the next holder of the key never
  // meets it still open.
  ~GatedChannel() override;

  GatedChannel(const GatedChannel&) = delete;
  GatedChannel& operator=(const GatedChannel&) = delete;

  int outputReportLength() const override;
  std::set<std::uint8_t> inputReportIDs() const override;
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                   std::stop_token stop) override;
  void discardPending() override;
  // Closes the wrapped channel (every call), then releases (the first time).
  void close() override;

  const std::shared_ptr<HIDReportChannel>& base() const { return base_; }

 protected:
  void sendReport(std::span<const std::uint8_t> report) override;

 private:
  void release() noexcept;

  std::shared_ptr<HIDReportChannel> base_;
  std::mutex mutex_;
  Releaser releaser_;  // present until it has run
};

}  // namespace orvane
