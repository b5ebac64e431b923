/*
 * Implements the feed by handing subscriptions, broadcasts and counts on to Subscribers.
 */
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"

namespace orvane {

AsyncStream<ExternalConfigurationChange> ConfigurationChangeFeed::changes() {
  // Each stream holds at most the newest kBufferedChanges (8) unread changes, so a ninth unread
  // change drops the oldest.
  auto [stream, continuation] = AsyncStream<ExternalConfigurationChange>::make(
      BufferingPolicy::bufferingNewest(kBufferedChanges));
  subscribers_.add(std::move(continuation));
  return std::move(stream);
}

void ConfigurationChangeFeed::publish(const ExternalConfigurationChange& change) {
  subscribers_.broadcast(change);
}

std::size_t ConfigurationChangeFeed::subscriberCount() const { return subscribers_.count(); }

}  // namespace orvane
