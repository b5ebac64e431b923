#pragma once

#include <cstddef>

#include "OrvaneCore/Automation/ExternalConfigurationChange.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/Subscribers.hpp"

namespace orvane {

// The in-process broadcast of configuration changes: every subscriber gets,
// on a stream of its own, each change published after it subscribed. Nothing
// about past changes is kept. Shared by reference; both members may be called
// from any thread at once.
//
// A subscriber is registered before changes() returns, so a caller that
// subscribes first and then reads the keyboard's configuration loses no
// change published in between.
class ConfigurationChangeFeed final {
 public:
  // A subscriber that has this many changes waiting loses the oldest.
  static constexpr std::size_t kBufferedChanges = 8;

  ConfigurationChangeFeed() = default;
  ConfigurationChangeFeed(const ConfigurationChangeFeed&) = delete;
  ConfigurationChangeFeed& operator=(const ConfigurationChangeFeed&) = delete;

  // A new subscription; it ends when the stream is destroyed or cancelled.
  AsyncStream<ExternalConfigurationChange> changes();

  // Hands the change to every current subscriber; never waits for one.
  void publish(const ExternalConfigurationChange& change);

  // How many subscriptions are alive.
  std::size_t subscriberCount() const;

 private:
  Subscribers<ExternalConfigurationChange> subscribers_;
};

}  // namespace orvane
