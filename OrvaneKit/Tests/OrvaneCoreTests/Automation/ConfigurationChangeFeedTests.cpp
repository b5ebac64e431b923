/*
 * Tests ConfigurationChangeFeed, which hands each subscriber its own stream of the changes
 * published after it subscribed. Each stream buffers at most eight changes and drops the oldest. A
 * subscription that is destroyed or cancelled leaves the subscriber count. A stream outlives the
 * feed and ends instead of hanging. Publishers on several threads reach every subscriber. drain
 * reads what is buffered, using a zero deadline.
 */
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane::configuration_change_feed_tests {

namespace {

// A change told apart by its keyboard's location.
ExternalConfigurationChange change(std::uint32_t n) {
  ProfileConfig block;
  block.profile = 0;
  return {KeyboardID{0x046A, 0x01E2, n}, ConfigurationChange::profile(block)};
}

// What the stream holds now, without waiting.
std::vector<std::uint32_t> drain(AsyncStream<ExternalConfigurationChange>& stream) {
  std::vector<std::uint32_t> seen;
  while (true) {
    // A zero-second deadline returns at once with no value when nothing is buffered, so drain
    // never blocks; it cannot tell an ended stream from an empty one.
    auto next = stream.nextUntil(Deadline::after(std::chrono::seconds(0)));
    if (!next.value) break;
    seen.push_back(next.value->keyboardID.locationID);
  }
  return seen;
}

}  // namespace

TEST(ConfigurationChangeFeed, SubscribersGetWhatIsPublishedAfterThem) {
  ConfigurationChangeFeed feed;
  feed.publish(change(1));  // nobody listens
  auto first = feed.changes();
  feed.publish(change(2));
  auto second = feed.changes();
  feed.publish(change(3));
  EXPECT_EQ(feed.subscriberCount(), 2u);
  // first subscribed before change 2 and sees 2 and 3; second subscribed after it and sees only 3.
  EXPECT_EQ(drain(first), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(drain(second), (std::vector<std::uint32_t>{3}));
}

TEST(ConfigurationChangeFeed, SlowSubscriberKeepsTheNewestEight) {
  ConfigurationChangeFeed feed;
  auto stream = feed.changes();
  // Ten changes with no reader: eight fit, so the two oldest, 1 and 2, are dropped and 3 to 10
  // remain.
  for (std::uint32_t n = 1; n <= 10; ++n) feed.publish(change(n));
  EXPECT_EQ(drain(stream), (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ConfigurationChangeFeed, EndedSubscriptionsAreRemoved) {
  ConfigurationChangeFeed feed;
  auto kept = feed.changes();
  {
    auto dropped = feed.changes();
    EXPECT_EQ(feed.subscriberCount(), 2u);
  }
  EXPECT_EQ(feed.subscriberCount(), 1u);

  auto cancelled = feed.changes();
  std::stop_source stop;
  stop.request_stop();
  // With a stop already requested, next() throws CancellationError and the stream unsubscribes, so
  // the count stays at one instead of two.
  EXPECT_THROW(cancelled.next(stop.get_token()), CancellationError);
  EXPECT_EQ(feed.subscriberCount(), 1u);

  feed.publish(change(4));
  // A cancelled stream receives nothing published afterwards.
  EXPECT_FALSE(cancelled.nextUntil(Deadline::after(std::chrono::seconds(0))).value);
  EXPECT_EQ(drain(kept), (std::vector<std::uint32_t>{4}));
}

TEST(ConfigurationChangeFeed, StreamsOutliveTheFeed) {
  auto feed = std::make_unique<ConfigurationChangeFeed>();
  auto stream = feed->changes();
  feed->publish(change(5));
  // Destroying the feed ends the stream; the buffered change is still delivered first, and then
  // next() returns empty.
  feed.reset();
  EXPECT_EQ(stream.next()->keyboardID.locationID, 5u);
  EXPECT_FALSE(stream.next());  // finished, not hanging
}

TEST(ConfigurationChangeFeed, ConcurrentPublishersReachEverySubscriber) {
  ConfigurationChangeFeed feed;
  std::vector<AsyncStream<ExternalConfigurationChange>> streams;
  // Two threads each publish four distinct changes (0–3 and 10–13). That makes eight, within the
  // buffer limit, so every one of the three streams must see all eight.
  for (int i = 0; i < 3; ++i) streams.push_back(feed.changes());
  std::vector<std::thread> publishers;
  for (std::uint32_t p = 0; p < 2; ++p) {
    publishers.emplace_back([&feed, p] {
      for (std::uint32_t n = 0; n < 4; ++n) feed.publish(change(p * 10 + n));
    });
  }
  // Joining first ensures every publish has finished before any stream is drained.
  for (auto& thread : publishers) thread.join();
  for (auto& stream : streams) EXPECT_EQ(drain(stream).size(), 8u);
}

}  // namespace orvane::configuration_change_feed_tests
