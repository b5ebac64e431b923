/*
 * Forwards every channel call to the wrapped channel and runs the releaser at most once, from
 * whichever of close() and the destructor comes first.
 */
#include "OrvaneCore/Protocol/GatedChannel.hpp"

#include <utility>

namespace orvane {

GatedChannel::GatedChannel(std::shared_ptr<HIDReportChannel> base, Releaser releaser)
    : base_(std::move(base)), releaser_(std::move(releaser)) {}

GatedChannel::~GatedChannel() {
  base_.reset();
  release();
}

int GatedChannel::outputReportLength() const { return base_->outputReportLength(); }

std::set<std::uint8_t> GatedChannel::inputReportIDs() const { return base_->inputReportIDs(); }

std::optional<std::vector<std::uint8_t>> GatedChannel::receive(std::chrono::nanoseconds timeout,
                                                               std::stop_token stop) {
  return base_->receive(timeout, std::move(stop));
}

void GatedChannel::discardPending() { base_->discardPending(); }

void GatedChannel::close() {
  base_->close();
  release();
}

// The protected send hook maps onto the wrapped channel's public send().
void GatedChannel::sendReport(std::span<const std::uint8_t> report) { base_->send(report); }

void GatedChannel::release() noexcept {
  Releaser releaser;
  {
    std::lock_guard lock(mutex_);
    // Whichever caller exchanges the releaser first gets it; a racing caller finds null and does
    // nothing. The releaser runs after the mutex is left, so a slow release never blocks the other
    // caller on this mutex.
    releaser = std::exchange(releaser_, nullptr);
  }
  if (releaser) releaser();
}

}  // namespace orvane
