#pragma once

#include <memory>
#include <utility>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"

namespace orvane {

// Owns a channel opened for one operation and closes it on every exit, so that
// the channel is back before the operation's error travels on.
class OpenedChannel {
 public:
  explicit OpenedChannel(std::shared_ptr<HIDReportChannel> channel)
      : channel_(std::move(channel)) {}
  ~OpenedChannel() {
    if (channel_) channel_->close();
  }
  OpenedChannel(const OpenedChannel&) = delete;
  OpenedChannel& operator=(const OpenedChannel&) = delete;

  const std::shared_ptr<HIDReportChannel>& get() const { return channel_; }

 private:
  std::shared_ptr<HIDReportChannel> channel_;
};

}  // namespace orvane
