/*
 * Tests the simulated keyboard hub built from a scenario keyword. It checks which keyboards each
 * scenario lists and with which interfaces, and which channel opens succeed or fail with which
 * error. It covers how channels handle reply delays, cancellation, closing and the hub going away,
 * and what unplugging and plugging in do to the updates and key-event streams. It also checks how
 * key events reach subscribers, how many the buffer keeps, and input-monitoring access per
 * scenario.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCoreTests/Support/RecordingDiagnostics.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;
using Scenario = SimulatedKeyboardScenario;

// Collects the interface IDs in their listed order so the table can compare them as a sequence.
std::vector<std::uint64_t> interfaceIDs(const KeyboardSummary& summary) {
  std::vector<std::uint64_t> ids;
  for (const auto& interface : summary.interfaces) ids.push_back(interface.id);
  return ids;
}

TEST(SimulatedKeyboardHubDiscovery, ListsByScenario) {
  struct Case {
    std::string keyword;
    std::vector<std::string> ids;
    std::string product;
    std::string transport;
    std::uint16_t release;
    std::vector<std::uint64_t> interfaces;
  };
  // An empty keyword gives the default scenario. "wireless" lists the same keyboard over Bluetooth
  // with one interface fewer, and "empty" lists nothing.
  const Case cases[] = {
      {"", {"046A:01E2@03100000"}, "TAROK 75", "USB", 0x0117, {1, 2, 3}},
      {"wireless", {"046A:01E2@03100000"}, "TAROK 75", "Bluetooth Low Energy", 0x0117, {1, 2}},
      {"dual", {"046A:01E2@03100000", "046A:01E2@03200000"}, "TAROK 75", "USB", 0x0117, {1, 2, 3}},
      {"unsupported", {"046A:0999@03200000"}, "ZE 200 RA", "USB", 0x0102, {11}},
      {"empty", {}, "", "", 0, {}},
      {"tarok98", {"046A:01E6@03100000"}, "QV TAROK 98", "USB", 0x0113, {1, 2}},
      {"qv30s", {"046A:0079@03100000"}, "VE DARUV 3.0I RE ZOV", "USB", 0x0136, {1, 2}},
      {"nbl", {"046A:0077@03100000"}, "DU VADIR 3.0I VE VID", "USB", 0x0120, {1, 2}},
      {"receiver",
       {"046A:01E4@03100000"},
       KeyboardModel::find(0x046A, 0x01E4)->name,
       "USB",
       0x0117,
       {1, 2}},
  };
  for (const auto& c : cases) {
    auto hub = makeHub(parseSimulationScenario(c.keyword));
    const auto list = hub->keyboards();
    ASSERT_EQ(list.size(), c.ids.size()) << c.keyword;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].id.description(), c.ids[i]) << c.keyword;
      EXPECT_EQ(list[i].product, c.product) << c.keyword;
      EXPECT_EQ(list[i].manufacturer, "ORVANE") << c.keyword;
      EXPECT_FALSE(list[i].serialNumber) << c.keyword;
      EXPECT_EQ(list[i].transport, c.transport) << c.keyword;
      EXPECT_EQ(list[i].releaseNumber, c.release) << c.keyword;
      EXPECT_EQ(interfaceIDs(list[i]), c.interfaces) << c.keyword;
    }
  }
}

TEST(SimulatedKeyboardHubDiscovery, DefaultSummaryHasTheVendorInterface) {
  auto hub = makeHub();
  const auto summary = hub->keyboards().at(0);
  EXPECT_TRUE(summary.hasVendorInterface());
  EXPECT_TRUE(summary.exposes(0xFF1C));
  EXPECT_TRUE(summary.exposes(0xFFEF));
  // Interface 1 carries input report 4 of 64 bytes. Interface 2 carries feature report 5 of 64
  // bytes.
  const auto& vendor = summary.interfaces.at(1);
  EXPECT_EQ(vendor.collections.at(0).inputReports, (std::map<std::uint8_t, int>{{4, 64}}));
  EXPECT_EQ(summary.interfaces.at(2).collections.at(0).featureReports,
            (std::map<std::uint8_t, int>{{5, 64}}));
}

// Which channel requests open, and the error of those that do not.
TEST(SimulatedKeyboardHubChannels, OpenByScenario) {
  struct Case {
    std::string keyword;
    KeyboardID keyboard;
    std::uint16_t page;
    std::optional<OrvaneError> error;
  };
  const KeyboardID primary = SimulatedKeyboardHub::primaryKeyboardID;
  const KeyboardID unsupported = SimulatedKeyboardHub::unsupportedKeyboardID;
  const Case cases[] = {
      {"", primary, 0xFF1C, std::nullopt},
      {"", primary, 0xFFEF, std::nullopt},
      {"", primary, 0x0001, std::nullopt},
      {"", primary, 0x1234, OrvaneError::interfaceNotFound(0x1234)},
      {"",
       {0x046A, 0x01E2, 0x01000000},
       0xFF1C,
       OrvaneError::deviceNotFound({0x046A, 0x01E2, 0x01000000})},
      // Another device than the attached one never gets its channel.
      {"", unsupported, 0xFF1C, OrvaneError::deviceNotFound(unsupported)},
      {"", unsupported, 0x0001, OrvaneError::deviceNotFound(unsupported)},
      {"wireless", primary, 0xFFEF, OrvaneError::interfaceNotFound(0xFFEF)},
      {"unsupported", unsupported, 0xFF1C, OrvaneError::interfaceNotFound(0xFF1C)},
      {"unsupported", unsupported, 0x0001, std::nullopt},
      {"unsupported", primary, 0xFF1C, OrvaneError::deviceNotFound(primary)},
      {"empty", primary, 0xFF1C, OrvaneError::deviceNotFound(primary)},
      {"denied", primary, 0xFF1C, OrvaneError::accessDenied()},
      {"denied", primary, 0xFFEF, std::nullopt},
      {"tarok98", primary, 0xFF1C, OrvaneError::deviceNotFound(primary)},
      {"tarok98", {0x046A, 0x01E6, 0x03100000}, 0xFFEF, OrvaneError::interfaceNotFound(0xFFEF)},
  };
  for (const auto& c : cases) {
    auto hub = makeHub(parseSimulationScenario(c.keyword));
    const auto label = c.keyword + " " + c.keyboard.description() + " " + std::to_string(c.page);
    // Either the open succeeds and no error was expected, or the thrown OrvaneError must equal the
    // expected one. The ASSERT in the catch ends the test at the first unexpected error.
    try {
      auto channel = hub->openChannel(c.keyboard, c.page, 4, {});
      EXPECT_FALSE(c.error) << label;
      channel->close();
    } catch (const OrvaneError& error) {
      ASSERT_TRUE(c.error) << label << ": " << error.what();
      EXPECT_EQ(error, *c.error) << label;
    }
  }
}

TEST(SimulatedKeyboardHubChannels, DualAnswersFromTheSecondKeyboard) {
  auto hub = makeHub(parseSimulationScenario("dual"));
  auto second = openVendor(*hub, SimulatedKeyboardHub::secondaryKeyboardID);
  // Bytes 8 and 9 of the reply differ per keyboard: 53, 0 from the second and 95, 1 from the
  // first, so each channel is answered by its own keyboard.
  const Bytes battery = roundTrip(*second, vendorRequest(0x1A, 6, 0));
  EXPECT_EQ(slice(battery, 8, 2), (Bytes{53, 0x00}));
  auto first = openVendor(*hub);
  EXPECT_EQ(slice(roundTrip(*first, vendorRequest(0x1A, 6, 0)), 8, 2), (Bytes{95, 0x01}));
}

TEST(SimulatedKeyboardHubChannels, ChannelProperties) {
  auto hub = makeHub();
  // Opening with report ID 5 on the 0xFFEF page gives 64-byte output reports and that single input
  // report ID. With nothing sent, a zero-timeout receive returns nothing.
  auto channel = hub->openChannel(hub->deviceID(), 0xFFEF, 5, {});
  EXPECT_EQ(channel->outputReportLength(), 64);
  EXPECT_EQ(channel->inputReportIDs(), (std::set<std::uint8_t>{5}));
  EXPECT_FALSE(channel->receive(0ns, {}));
}

TEST(SimulatedKeyboardHubChannels, DiscardPendingDropsReplies) {
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  channel->send(vendorRequest(0x05, 1, 0));
  // The reply already queued for the request just sent is dropped.
  channel->discardPending();
  EXPECT_FALSE(channel->receive(0ns, {}));
}

TEST(SimulatedKeyboardHubChannels, ClosedChannelRefusesSends) {
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  channel->close();
  EXPECT_THROW(channel->send(vendorRequest(0x05, 1, 0)), OrvaneError);
  channel->close();  // a second close is harmless
}

TEST(SimulatedKeyboardHubChannels, HubGoneMeansNoReply) {
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  // The channel outlives the hub. A send after the hub is destroyed does not throw but is never
  // answered.
  hub.reset();
  channel->send(vendorRequest(0x05, 1, 0));
  EXPECT_FALSE(channel->receive(0ns, {}));
  channel->close();
}

TEST(SimulatedKeyboardHubChannels, ReplyDelays) {
  struct Case {
    std::string keyword;
    std::uint16_t page;
    std::chrono::nanoseconds delay;
  };
  // slow delays replies on both pages by 180 ms. slowflash delays only the 0xFFEF page, by 40 ms,
  // and the default scenario has no delay.
  const Case cases[] = {{"slow", 0xFF1C, 180ms},
                        {"slow", 0xFFEF, 180ms},
                        {"slowflash", 0xFF1C, 0ms},
                        {"slowflash", 0xFFEF, 40ms},
                        {"", 0xFFEF, 0ms}};
  for (const auto& c : cases) {
    auto hub = makeHub(parseSimulationScenario(c.keyword));
    auto channel = hub->openChannel(hub->deviceID(), c.page, 5, {});
    EXPECT_EQ(dynamic_cast<SimulatedReportChannel&>(*channel).replyDelay(), c.delay) << c.keyword;
  }
}

TEST(SimulatedKeyboardHubChannels, CancelledSendGivesNoReply) {
  auto hub = makeHub(parseSimulationScenario("slow"));
  auto channel = openVendor(*hub);
  std::stop_source source;
  source.request_stop();
  // StopScope makes the stopped token the current one, so send sees the cancellation and throws,
  // and nothing is queued for receive.
  TaskContext::StopScope scope(source.get_token());
  EXPECT_THROW(channel->send(vendorRequest(0x05, 1, 0)), CancellationError);
  EXPECT_FALSE(channel->receive(0ns, {}));
}

TEST(SimulatedKeyboardHubAttachment, UnplugAndPlugIn) {
  auto hub = makeHub();
  auto updates = hub->updates();
  // The first update delivers the current list, which holds one keyboard.
  EXPECT_EQ(updates.next()->size(), 1u);
  auto channel = openVendor(*hub);
  auto keys = hub->keyEvents(hub->deviceID());

  hub->unplug();
  EXPECT_TRUE(hub->keyboards().empty());
  EXPECT_TRUE(updates.next()->empty());
  // After the unplug, the open channel refuses sends, the existing key stream ends with
  // disconnected, and new opens and new key streams fail.
  EXPECT_THROW(channel->send(vendorRequest(0x05, 1, 0)), OrvaneError);
  try {
    keys.next();
    ADD_FAILURE() << "key stream should end with an error";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::disconnected());
  }
  EXPECT_THROW(openVendor(*hub), OrvaneError);
  auto late = hub->keyEvents(hub->deviceID());
  EXPECT_THROW(late.next(), OrvaneError);

  hub->plugIn();
  EXPECT_EQ(updates.next()->size(), 1u);
  EXPECT_EQ(hub->keyboards().size(), 1u);
  // The keyboard came back whole: nothing to settle, even right after it.
  EXPECT_FALSE(hub->hotPlugWithin(std::chrono::hours(1)));
  channel->close();  // the hub forgot it at the unplug
  auto again = openVendor(*hub);
  EXPECT_EQ(roundTrip(*again, vendorRequest(0x05, 1, 0))[8], 0x01);
}

TEST(SimulatedKeyboardHubAttachment, EmptyScenarioStaysEmpty) {
  auto hub = makeHub(parseSimulationScenario("empty"));
  // plugIn has nothing to bring back when the scenario started with no keyboard.
  hub->plugIn();
  EXPECT_TRUE(hub->keyboards().empty());
}

TEST(SimulatedKeyboardHubAttachment, DualUnplugLeavesTheSecondKeyboard) {
  auto hub = makeHub(parseSimulationScenario("dual"));
  // In the dual scenario, unplug removes only the primary keyboard.
  hub->unplug();
  const auto list = hub->keyboards();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, SimulatedKeyboardHub::secondaryKeyboardID);
}

TEST(SimulatedKeyboardHubKeys, EventsReachEverySubscriberOfThisKeyboard) {
  auto hub = makeHub(parseSimulationScenario("dual"));
  auto mine = hub->keyEvents(hub->deviceID());
  // A stream for an ID that no keyboard has still gets the presses, like the primary's own stream.
  // The secondary keyboard's stream stays silent.
  auto anyID = hub->keyEvents(KeyboardID{1, 2, 3});
  auto second = hub->keyEvents(SimulatedKeyboardHub::secondaryKeyboardID);
  hub->pressKey({0x07, 0x04}, true, 42);
  hub->pressKey({0x07, 0x04}, false, 43);
  for (auto* stream : {&mine, &anyID}) {
    auto down = stream->next();
    auto up = stream->next();
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->value, (KeyEvent{{0x07, 0x04}, true, 42}));
    EXPECT_EQ(up->value, (KeyEvent{{0x07, 0x04}, false, 43}));
  }
  // A deadline of zero times out at once, because nothing was pressed that reaches this stream.
  EXPECT_TRUE(second.nextUntil(Deadline::after(0ms)).timedOut);
}

TEST(SimulatedKeyboardHubKeys, StreamKeepsTheNewest512) {
  auto hub = makeHub();
  auto stream = hub->keyEvents(hub->deviceID());
  for (std::uint64_t i = 0; i < 600; ++i) hub->pressKey({0x07, 0x04}, true, i);
  // 600 presses overflow a buffer of 512, dropping the oldest 88 (timestamps 0–87), so the oldest
  // one left has timestamp 88.
  EXPECT_EQ(stream.next()->value.timestamp, 88u);
}

TEST(SimulatedKeyboardHubKeys, EndedStreamsAreForgotten) {
  RecordingDiagnostics recording;
  // A recording diagnostics port lets the test count the keyCapture events.
  auto hub = SimulatedKeyboardHub::make({}, recording.port());
  {
    auto stream = hub->keyEvents(hub->deviceID());
    EXPECT_EQ(hub->keyListenerCount(), 1u);
  }
  // Destroying the stream removes its listener from the hub.
  EXPECT_EQ(hub->keyListenerCount(), 0u);
  { auto stream = hub->updates(); }
  // The ended subscription closed its capture as stopped by its consumer...
  const auto events = recording.events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const DiagnosticEvent& event) {
                            return event.operation == DiagnosticOperation::keyCapture &&
                                   event.outcome == DiagnosticOutcome::stopped;
                          }),
            1);
  // ...and a key pressed afterwards is offered to no stream.
  hub->pressKey({0x07, 0x04}, true, 1);
  // The press adds no diagnostic event, which shows no capture is still open.
  EXPECT_EQ(recording.events().size(), events.size());
  auto fresh = hub->keyEvents(hub->deviceID());
  hub->pressKey({0x07, 0x04}, true, 2);
  // A new subscription works normally and sees only the press made after it was opened.
  EXPECT_EQ(fresh.next()->value.timestamp, 2u);
}

TEST(SimulatedKeyboardHubAccess, ByScenario) {
  auto normal = makeHub();
  EXPECT_EQ(normal->accessStatus(), InputMonitoringStatus::granted);
  // requestAccess follows the status: true when access is granted, false in the denied scenario.
  EXPECT_TRUE(normal->requestAccess({}));
  auto denied = makeHub(parseSimulationScenario("denied"));
  EXPECT_EQ(denied->accessStatus(), InputMonitoringStatus::denied);
  EXPECT_FALSE(denied->requestAccess({}));
}

}  // namespace
}  // namespace orvane
