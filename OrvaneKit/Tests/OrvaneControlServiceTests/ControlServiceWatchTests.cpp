/*
 * Tests the watch method, which answers once with an acknowledgement and then streams each
 * published configuration change as a response that carries the watch request's id. The socket
 * tests use Watcher, which opens its own connection, sends watch and reads the acknowledgement in
 * its constructor, while other requests travel on separate connections. DirectWatch calls the
 * service's watch with no socket, under a StopScope bound to its own stop source; its callback
 * runs on every response sent, so a test can publish more changes or end the watch from inside the
 * stream.
 */
#include <gtest/gtest.h>

#include <future>
#include <stop_token>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;

// Expected text of the acknowledgement, the first response of every watch.
const char* const kAcknowledgement = "开始监听快捷指令、命令行等自动化入口写入的配置";

// Three profile blocks with the same raw bytes; in the stream they read back as brightness 3 and
// speed 1, and active index 0 reads back as profile 1.
KeyboardConfiguration configurationWithActive(int active) {
  KeyboardConfiguration configuration;
  configuration.activeProfile = active;
  for (int index = 0; index < 3; ++index) {
    ProfileConfig block;
    block.profile = index;
    block.raw[2] = 3;  // brightness
    block.raw[3] = 4;  // speed 0
    configuration.profiles.push_back(block);
  }
  return configuration;
}

ExternalConfigurationChange changeOf(KeyboardID keyboard, int active) {
  return {keyboard, ConfigurationChange::configuration(configurationWithActive(active))};
}

// A client that watches on its own connection.
struct Watcher {
  // After construction the acknowledgement has already been read, so the next readResponse returns
  // a streamed change or a refusal.
  explicit Watcher(const ApplicationStandIn& stack, std::string client = "cli")
      : connection(stack.connect(std::move(client))) {
    // Every streamed response carries this id.
    id = connection.send(ControlMethod::watch);
    acknowledgement = connection.readResponse();
  }
  ControlClient connection;
  std::int64_t id = 0;
  ControlResponse acknowledgement;
};

void expectAcknowledgement(const Watcher& watcher) {
  ControlResult expected;
  expected.message = kAcknowledgement;
  EXPECT_EQ(watcher.acknowledgement, ControlResponse::success(watcher.id, expected));
}

TEST(ServiceWatch, StreamsAChangeMadeThroughAnotherConnection) {
  ApplicationStandIn stack;
  Watcher watcher(stack);
  expectAcknowledgement(watcher);
  // A watch holds its worker; other connections are still served meanwhile.
  ControlParams params;
  params.profile = 3;
  params.keyboard = "046A:01E2@03100000";
  // Another connection is served while the watch is open, and its write reaches the watcher as a
  // change.
  ASSERT_TRUE(stack.ask(ControlMethod::activateProfile, params).ok);

  const auto response = watcher.connection.readResponse();
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(response.id, watcher.id);
  ASSERT_TRUE(response.result && response.result->change);
  EXPECT_FALSE(response.result->message);
  const auto& change = *response.result->change;
  EXPECT_EQ(change.keyboard, "046A:01E2@03100000");
  EXPECT_EQ(change.activeProfile, 3);
  ASSERT_EQ(change.profiles.size(), 3u);
  EXPECT_EQ(change.profiles[0].color, "#33FF33");
}

// Closing the watcher's connection alone must drop the feed subscription and the server
// connection, and the server must still answer afterwards.
TEST(ServiceWatch, EndsPromptlyWhenTheClientCloses) {
  ApplicationStandIn stack;
  {
    Watcher watcher(stack);
    ASSERT_TRUE(watcher.acknowledgement.ok);
    ASSERT_EQ(stack.feed()->subscriberCount(), 1u);
  }
  // Nothing is published: only the connection's close can end the watch.
  EXPECT_TRUE(eventually([&] { return stack.feed()->subscriberCount() == 0; }));
  EXPECT_TRUE(eventually([&] { return stack.server().connectionCount() == 0; }));
  EXPECT_TRUE(stack.ask(ControlMethod::ping).ok);
}

TEST(ServiceWatch, SendsEveryKeyboardsChangesWhateverTheKeyboardParameter) {
  ApplicationStandIn stack;
  auto connection = stack.connect();
  ControlParams params;
  params.keyboard = "046A:01E2@03100000";
  const auto id = connection.send(ControlMethod::watch, params);
  ASSERT_TRUE(connection.readResponse().ok);
  // Waits for the subscription before publishing, so neither change is published before the watch
  // listens.
  ASSERT_TRUE(eventually([&] { return stack.feed()->subscriberCount() == 1; }));

  // Another keyboard of a known model, then one the catalog does not know.
  stack.feed()->publish(changeOf({0x046A, 0x01E2, 0x03200000}, 0));
  stack.feed()->publish(changeOf({0x1234, 0x5678, 0x00000001}, 2));

  auto first = connection.readResponse();
  ASSERT_TRUE(first.ok && first.result->change);
  EXPECT_EQ(first.id, id);
  EXPECT_EQ(first.result->change->keyboard, "046A:01E2@03200000");
  // The stored active index 0 is shown as profile 1.
  EXPECT_EQ(first.result->change->activeProfile, 1);
  ASSERT_EQ(first.result->change->profiles.size(), 3u);
  EXPECT_EQ(first.result->change->profiles[1].speed, 1);
  EXPECT_EQ(first.result->change->profiles[1].brightness, 3);

  auto second = connection.readResponse();
  ASSERT_TRUE(second.ok && second.result->change);
  // For a model the catalog does not know, active index 2 still shows as 3, but no profiles are
  // listed.
  ControlChange expected{"1234:5678@00000001", 3, {}};
  EXPECT_EQ(*second.result->change, expected);
}

// Each entry's watch is recorded once, as a success, when it starts; switching the command line
// off then ends only that watch.
TEST(ServiceWatch, EndsWithOneFailureWhenItsEntryIsSwitchedOff) {
  ApplicationStandIn stack;
  Watcher commandLine(stack, "cli");
  Watcher mcp(stack, "mcp");
  ASSERT_TRUE(eventually([&] { return stack.feed()->subscriberCount() == 2; }));
  const auto recorded = stack.entries()->activity();
  EXPECT_EQ(recorded.commandLine.count, 1);
  EXPECT_EQ(recorded.mcp.count, 1);
  EXPECT_TRUE(recorded.mcp.lastCall->succeeded);
  EXPECT_EQ(recorded.mcp.lastCall->operation, "watch");

  stack.entries()->setEnabled(AutomationEntry::commandLine, false);
  // The change published after switching off reaches the command-line watch as an
  // automationDisabled refusal instead of the change.
  stack.feed()->publish(changeOf(SimulatedKeyboardHub::primaryKeyboardID, 0));

  const auto refused = commandLine.connection.readResponse();
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.id, commandLine.id);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, "automationDisabled");
  // The watch is over: the connection's next request is answered at once.
  // (A gated one would be refused; ping passes every gate.)
  EXPECT_TRUE(commandLine.connection.request(ControlMethod::ping).ok);

  // The MCP client goes on watching.
  const auto change = mcp.connection.readResponse();
  EXPECT_TRUE(change.ok && change.result->change);
  // The refusal in the stream is not recorded.
  EXPECT_EQ(stack.entries()->activity(), recorded);
}

// Driven directly, without a socket: what the watch makes of the feed.
struct DirectWatch {
  ApplicationStandIn stack;
  std::vector<ControlResponse> sent;
  std::stop_source stop;

  // Blocks until watch returns; each response is appended to sent before onSend runs, so
  // sent.size() inside onSend counts the current response.
  void run(std::function<void(DirectWatch&, const ControlResponse&)> onSend) {
    // The scope binds the stop source's token for the whole watch, so request_stop from onSend
    // ends it.
    TaskContext::StopScope scope(stop.get_token());
    stack.service().watch(9, AutomationEntry::commandLine, [&](const ControlResponse& response) {
      sent.push_back(response);
      onSend(*this, response);
    });
  }
};

// The twelve changes are published while the acknowledgement is being handled, so they all wait at
// once and only the newest eight, locations 4 through 11, are delivered: sent holds the
// acknowledgement plus those eight, and the watch stops at location 0xB.
TEST(ServiceWatchDirect, KeepsOnlyTheEightNewestWaitingChanges) {
  DirectWatch watch;
  watch.run([](DirectWatch& w, const ControlResponse& response) {
    if (w.sent.size() == 1) {
      // Published before the watch takes any.
      for (int i = 0; i < 12; ++i) {
        w.stack.feed()->publish(changeOf({0x046A, 0x01E2, static_cast<std::uint32_t>(i)}, 0));
      }
    }
    if (response.result && response.result->change &&
        response.result->change->keyboard == "046A:01E2@0000000B") {
      w.stop.request_stop();
    }
  });
  ASSERT_EQ(watch.sent.size(), 9u);
  EXPECT_EQ(watch.sent[0].result->message, kAcknowledgement);
  for (std::size_t i = 1; i < watch.sent.size(); ++i) {
    char expected[32];
    // Response i carries location i + 3, e.g. i = 1 gives "046A:01E2@00000004".
    std::snprintf(expected, sizeof expected, "046A:01E2@%08X", static_cast<unsigned>(i + 3));
    EXPECT_EQ(watch.sent[i].result->change->keyboard, expected);
    EXPECT_EQ(watch.sent[i].id, 9);
  }
  // When the watch returns, its feed subscription is gone.
  EXPECT_EQ(watch.stack.feed()->subscriberCount(), 0u);
}

// The single-block change is skipped, so the first change streamed is the full configuration, with
// active index 1 shown as 2.
TEST(ServiceWatchDirect, SkipsAChangeOfASingleProfileBlock) {
  DirectWatch watch;
  watch.run([](DirectWatch& w, const ControlResponse& response) {
    if (w.sent.size() == 1) {
      w.stack.feed()->publish(
          {SimulatedKeyboardHub::primaryKeyboardID, ConfigurationChange::profile(ProfileConfig{})});
      w.stack.feed()->publish(changeOf(SimulatedKeyboardHub::primaryKeyboardID, 1));
    }
    if (response.result && response.result->change) w.stop.request_stop();
  });
  ASSERT_EQ(watch.sent.size(), 2u);
  EXPECT_EQ(watch.sent[1].result->change->activeProfile, 2);
}

// With stop already requested, the acknowledgement is still sent, but the change published from
// onSend never arrives.
TEST(ServiceWatchDirect, AStopRequestedBeforehandEndsAfterTheAcknowledgement) {
  DirectWatch watch;
  watch.stop.request_stop();
  watch.run([](DirectWatch& w, const ControlResponse&) {
    w.stack.feed()->publish(changeOf(SimulatedKeyboardHub::primaryKeyboardID, 1));
  });
  ASSERT_EQ(watch.sent.size(), 1u);
  EXPECT_EQ(watch.sent[0].result->message, kAcknowledgement);
}

}  // namespace
}  // namespace orvane
