/*
 * Runs HidrawHIDService against a umockdev test bed of hidraw keyboards, so that its real
 * discovery, uevent hot-plug and node I/O paths are exercised. The fixture builds the service over
 * a shared HidrawEventLoop, using the vendor ID 0x046A; the tests show that only keyboards with
 * this ID are listed. Each keyboard is built from three interfaces with fixed report descriptors.
 * Tests wait on the service's updates() stream until the expected interfaces are listed, and only
 * then open channels or key-event streams on them. The device side of each node is read and
 * written through the test bed, which lets reports, mailbox limits, error mapping and a whole
 * vendor session be checked end to end.
 */
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "HID/HidrawTestBed.hpp"
#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneAdapters/HID/HidrawHIDService.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"
#include "OrvaneCoreTests/HID/HIDTestDescriptors.hpp"
#include "OrvaneCoreTests/Support/FakeKeyboardChannel.hpp"
#include "OrvaneCoreTests/Support/RecordingDiagnostics.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::eventually;
using orvane::testing::HidrawTestBed;
using orvane::testing::thrownError;
using Bytes = std::vector<std::uint8_t>;

namespace {

using orvane::testing::thrownError;

constexpr auto kWait = 5s;  // only ever reached when something is broken

// The page is stored low byte first in bytes 1 and 2, and the report ID goes in byte 8; every
// other byte is fixed. The discovery test reads 64 as the largest output report for the result.
Bytes vendorDescriptor(std::uint16_t page, std::uint8_t reportID) {
  return {0x06,
          static_cast<std::uint8_t>(page),
          static_cast<std::uint8_t>(page >> 8),
          0x09,
          0x01,
          0xA1,
          0x01,
          0x85,
          reportID,
          0x15,
          0x00,
          0x26,
          0xFF,
          0x00,
          0x75,
          0x08,
          0x95,
          0x3F,
          0x09,
          0x01,
          0x81,
          0x02,
          0x09,
          0x01,
          0x91,
          0x02,
          0xC0};
}

const Bytes kBoot = orvane::testing::flatten(orvane::testing::kBootKeyboard);
const Bytes kComposite = orvane::testing::flatten(orvane::testing::kCompositeKeyboard);
// The page and ID pairs that channels open later: vendor 0xFF1C with report ID 4, OTA 0xFFEF with
// report ID 5.
const Bytes kVendor = vendorDescriptor(0xFF1C, 4);
const Bytes kOTA = vendorDescriptor(0xFFEF, 5);

// The report is 64 bytes long, the vendor interface's output length, so a sent report compares
// equal to readOutput(node, 64, …). Byte 0 is the ID and bytes 1 and 2 are the payload.
Bytes report64(std::uint8_t reportID, std::uint8_t first, std::uint8_t second = 0) {
  Bytes report(64, 0);
  report[0] = reportID;
  report[1] = first;
  report[2] = second;
  return report;
}

class HidrawHIDServiceTest : public ::testing::Test {
 protected:
  // The keyboard of three interfaces: boot keyboard, vendor page 0xFF1C with
  // report ID 4, OTA page 0xFFEF with report ID 5.
  struct Keyboard {
    HidrawTestBed::Node boot, vendor, ota;
    KeyboardID id;
  };

  // The test bed is built only under the preload library, so a skipped test never touches the real
  // /sys or /dev.
  void SetUp() override {
    if (!HidrawTestBed::available()) GTEST_SKIP() << "runs under umockdev-wrapper";
    bed.emplace();
  }

  // Tears down in reverse order of construction: the service, which shares the loop, goes first,
  // and the test bed whose nodes both use goes last.
  void TearDown() override {
    service.reset();
    loop.reset();
    bed.reset();
  }

  // Calling this again replaces both loop and service. A custom opener lets a test refuse opens by
  // returning a negative errno, as the refused-open test does with -EACCES.
  void startService(Diagnostics diagnostics = Diagnostics::disabled(),
                    HidrawOpener opener = openHidrawNode) {
    loop = std::make_shared<HidrawEventLoop>("test.HID", std::move(diagnostics));
    service = std::make_unique<HidrawHIDService>(loop, 0x046A, std::move(opener));
  }

  // The three interfaces take the hidraw minors firstMinor to firstMinor + 2. Each test passes a
  // distinct firstMinor (0, 3, 6, 10) so that no two keyboards share a /dev/hidrawN.
  Keyboard addKeyboard(HidrawTestBed::UsbKeyboard usb = {}, unsigned firstMinor = 0) {
    const auto device = bed->addUsbDevice(usb);
    Keyboard keyboard;
    keyboard.boot = bed->addInterface(device, usb, 0, kBoot, firstMinor);
    keyboard.vendor = bed->addInterface(device, usb, 1, kVendor, firstMinor + 1);
    keyboard.ota = bed->addInterface(device, usb, 2, kOTA, firstMinor + 2);
    keyboard.id = KeyboardID{usb.vendorID, usb.productID, usbLocationFor(usb.name)};
    return keyboard;
  }

  // Gives the expected location only for the two port names these tests use, for example "1-2.3"
  // gives 0x01230000. Any other name gives 0, which is only used for the foreign keyboard, whose
  // ID is never compared.
  static std::uint32_t usbLocationFor(const std::string& name) {
    return name == "1-2.3" ? 0x01230000 : name == "1-4" ? 0x01400000 : 0;
  }

  // The first list from updates() that satisfies `done`.
  std::vector<KeyboardSummary> awaitList(
      const std::function<bool(const std::vector<KeyboardSummary>&)>& done) {
    // Each call subscribes anew and reads lists until one satisfies done or kWait runs out. On a
    // timeout it records a failure and returns an empty list, so the caller's own checks fail
    // instead of hanging.
    auto stream = service->updates();
    const auto deadline = Deadline::after(kWait);
    while (true) {
      auto next = stream.nextUntil(deadline);
      if (!next.value) {
        ADD_FAILURE() << "no matching keyboard list";
        return {};
      }
      if (done(*next.value)) return *next.value;
    }
  }

  // An absent keyboard counts as zero interfaces.
  std::size_t interfaceCount(const std::vector<KeyboardSummary>& list, const KeyboardID& id) {
    for (const auto& keyboard : list) {
      if (keyboard.id == id) return keyboard.interfaces.size();
    }
    return 0;
  }

  void awaitInterfaces(const KeyboardID& id, std::size_t count) {
    awaitList([&](const auto& list) { return interfaceCount(list, id) == count; });
  }

  // These are optional and nullable so that SetUp can skip before anything is built and TearDown
  // can control the order of destruction.
  std::optional<HidrawTestBed> bed;
  std::shared_ptr<HidrawEventLoop> loop;
  std::unique_ptr<HidrawHIDService> service;
};

}  // namespace

// Three keyboards are present before start. The foreign one, vendor 0x1234, must not be listed, so
// the done check waits for exactly two complete keyboards.
TEST_F(HidrawHIDServiceTest, DiscoversTheMakersKeyboardsAndGroupsTheirInterfaces) {
  const auto first = addKeyboard();
  HidrawTestBed::UsbKeyboard second;
  second.name = "1-4";
  second.serial = "";
  const auto other = addKeyboard(second, 3);
  HidrawTestBed::UsbKeyboard foreign;
  foreign.name = "1-5";
  foreign.vendorID = 0x1234;
  addKeyboard(foreign, 6);
  startService();

  const auto list = awaitList([](const auto& list) {
    return list.size() == 2 && list[0].interfaces.size() == 3 && list[1].interfaces.size() == 3;
  });
  ASSERT_EQ(list.size(), 2u);
  // The list is ordered by location: 0x01230000 comes before 0x01400000.
  const auto& keyboard = list[0];
  EXPECT_EQ(keyboard.id, (KeyboardID{0x046A, 0x01E2, 0x01230000}));
  EXPECT_EQ(keyboard.id, first.id);
  EXPECT_EQ(keyboard.product, "ORVANE QV80");
  EXPECT_EQ(keyboard.manufacturer, "ORVANE");
  EXPECT_EQ(keyboard.serialNumber, "SN0001");
  EXPECT_EQ(keyboard.transport, "USB");
  EXPECT_EQ(keyboard.releaseNumber, 0x0105);
  ASSERT_EQ(keyboard.interfaces.size(), 3u);
  EXPECT_EQ(keyboard.interfaces[0].id, first.boot.registryID);
  // Interface IDs are device numbers, here major 243 and minor 0.
  EXPECT_EQ(keyboard.interfaces[0].id, makedev(243, 0));
  EXPECT_EQ(keyboard.interfaces[1].id, first.vendor.registryID);
  EXPECT_EQ(keyboard.interfaces[2].id, first.ota.registryID);
  EXPECT_EQ(keyboard.interfaces[0].usages, (std::vector<HIDUsage>{{0x01, 0x06}}));
  EXPECT_EQ(keyboard.interfaces[0].maxInputReportSize, 8);
  EXPECT_TRUE(keyboard.interfaces[1].exposes(0xFF1C));
  EXPECT_EQ(keyboard.interfaces[1].maxOutputReportSize, 64);
  EXPECT_TRUE(keyboard.interfaces[2].exposes(0xFFEF));

  EXPECT_EQ(list[1].id, other.id);
  EXPECT_EQ(list[1].id.locationID, 0x01400000u);
  EXPECT_FALSE(list[1].serialNumber);  // empty serial: absent

  // keyboards() returns the same list the stream published last.
  EXPECT_EQ(service->keyboards(), list);
}

TEST_F(HidrawHIDServiceTest, HotPlugThroughUeventsPublishesEveryChange) {
  startService();
  auto stream = service->updates();
  // A fresh subscriber gets the current list at once, which is empty before any keyboard is added.
  auto first = stream.nextUntil(Deadline::after(kWait));
  ASSERT_TRUE(first.value);
  EXPECT_TRUE(first.value->empty());

  const auto keyboard = addKeyboard();
  awaitInterfaces(keyboard.id, 3);

  bed->unplug(keyboard.vendor);
  // Removing one node shrinks that keyboard's interface list, and the interfaces that remain keep
  // their order.
  awaitInterfaces(keyboard.id, 2);
  const auto list = service->keyboards();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].interfaces[0].id, keyboard.boot.registryID);
  EXPECT_EQ(list[0].interfaces[1].id, keyboard.ota.registryID);

  bed->unplug(keyboard.boot);
  bed->unplug(keyboard.ota);
  awaitList([](const auto& list) { return list.empty(); });
  EXPECT_TRUE(service->keyboards().empty());

  // The earliest subscriber, read only now, sees just the newest list.
  auto newest = stream.nextUntil(Deadline::after(kWait));
  ASSERT_TRUE(newest.value);
  EXPECT_TRUE(newest.value->empty());
}

// hotPlugWithin(window) is true only when one of the maker's nodes came or went within the window.
// It is false for enumeration at start and for other vendors' devices.
TEST_F(HidrawHIDServiceTest, OnlyAHotPlugOfTheMakersNodesAsksForASettle) {
  // Present before start: the enumeration had the whole keyboard.
  const auto present = addKeyboard();
  startService();
  awaitInterfaces(present.id, 3);
  EXPECT_FALSE(service->hotPlugWithin(1h));

  // Another maker's keyboard coming changes nothing.
  HidrawTestBed::UsbKeyboard foreign;
  foreign.name = "1-5";
  foreign.vendorID = 0x1234;
  addKeyboard(foreign, 6);
  EXPECT_FALSE(service->hotPlugWithin(1h));

  // One of the maker's arriving is a hot-plug from then on, for as long as
  // the window reaches back; its interfaces are counted when the monitor has
  // them, also before the HID thread got to them.
  HidrawTestBed::UsbKeyboard second;
  second.name = "1-4";
  const auto plugged = addKeyboard(second, 3);
  EXPECT_TRUE(service->hotPlugWithin(1h));
  // A zero window reaches back to no arrival.
  EXPECT_FALSE(service->hotPlugWithin(0ns));
  awaitInterfaces(plugged.id, 3);

  // So is one going, once the last arrival lies outside the window.
  const auto before = service->keyboards();
  // This waits until the arrival is older than 10 ms, so the true result below comes from the
  // removal alone.
  ASSERT_TRUE(eventually([&] { return !service->hotPlugWithin(10ms); }));
  bed->unplug(plugged.ota);
  EXPECT_TRUE(service->hotPlugWithin(10s));
  EXPECT_NE(service->keyboards(), before);
}

TEST_F(HidrawHIDServiceTest, ChannelsSendAndReceiveReportsOnTheirInterface) {
  const auto keyboard = addKeyboard();
  startService();
  awaitInterfaces(keyboard.id, 3);

  // The arguments are keyboard, usage page and report ID. The channel reports the interface's
  // 64-byte output length and only the report ID it was opened with.
  auto channel = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  EXPECT_EQ(channel->outputReportLength(), 64);
  EXPECT_EQ(channel->inputReportIDs(), (std::set<std::uint8_t>{4}));

  const auto request = report64(4, 0x21, 0x42);
  channel->send(request);
  EXPECT_EQ(bed->readOutput(keyboard.vendor, 64, kWait), request);  // report ID first, whole

  bed->sendInput(keyboard.vendor, report64(4, 0x99));
  EXPECT_EQ(channel->receive(kWait, {}), report64(4, 0x99));
  // On an open channel, a receive with a zero timeout and nothing queued gives no report instead
  // of an error.
  EXPECT_EQ(channel->receive(0ns, {}), std::nullopt);

  // One channel per interface; another interface of the keyboard is free.
  EXPECT_EQ(thrownError<OrvaneError>([&] { service->openChannel(keyboard.id, 0xFF1C, 4, {}); }),
            OrvaneError(OrvaneError::IoFailed{"接口正被另一个操作占用"}));
  // The OTA interface is separate from the vendor interface, so it opens while the vendor channel
  // is still held.
  auto ota = service->openChannel(keyboard.id, 0xFFEF, 5, {});
  ota->send(report64(5, 0x01));
  EXPECT_EQ(bed->readOutput(keyboard.ota, 64, kWait), report64(5, 0x01));
  ota->close();

  channel->close();
  channel->close();  // harmless
  EXPECT_EQ(thrownError<OrvaneError>([&] { channel->send(request); }),
            OrvaneError(OrvaneError::Disconnected{}));
  // After close, the interface can be opened again.
  auto again = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  again->close();

  // An unknown page fails with InterfaceNotFound carrying the page. An unknown location fails with
  // DeviceNotFound carrying the whole ID.
  EXPECT_EQ(thrownError<OrvaneError>([&] { service->openChannel(keyboard.id, 0xABCD, 1, {}); }),
            OrvaneError(OrvaneError::InterfaceNotFound{0xABCD}));
  const KeyboardID absent{0x046A, 0x01E2, 0x09990000};
  EXPECT_EQ(thrownError<OrvaneError>([&] { service->openChannel(absent, 0xFF1C, 4, {}); }),
            OrvaneError(OrvaneError::DeviceNotFound{absent}));
}

TEST_F(HidrawHIDServiceTest, DroppingAChannelFreesItsInterface) {
  const auto keyboard = addKeyboard();
  startService();
  awaitInterfaces(keyboard.id, 3);
  // The channel is destroyed without close; dropping it must release the interface as well.
  service->openChannel(keyboard.id, 0xFF1C, 4, {}).reset();
  // The release was posted before this open, so it has run by then.
  auto channel = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  channel->close();
}

TEST_F(HidrawHIDServiceTest, TheMailboxKeepsTheNewest256ReportsAndAdmitsOneReader) {
  orvane::testing::RecordingDiagnostics recorder;
  const auto keyboard = addKeyboard();
  startService(recorder.port());
  awaitInterfaces(keyboard.id, 3);
  auto channel = service->openChannel(keyboard.id, 0xFF1C, 4, {});

  // Each mailbox summary event marks one delivered report, and the loop below waits on this count
  // before sending the next report.
  const auto deliveries = [&] {
    int count = 0;
    for (const auto& event : recorder.events(DiagnosticPhase::summary)) {
      if (event.operation == DiagnosticOperation::mailbox) ++count;
    }
    return count;
  };
  // One report at a time: the PTY behind the node is a byte stream, and a
  // report split by a full buffer would be read in two parts.
  const auto deadline = Deadline::after(kWait);
  // Each report's number i is sent as a big-endian pair in bytes 1 and 2, so 300 is sent as 0x01,
  // 0x2C.
  for (int i = 1; i <= 300; ++i) {
    bed->sendInput(keyboard.vendor,
                   report64(4, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)));
    while (deliveries() < i && !deadline.expired()) std::this_thread::yield();
  }
  ASSERT_EQ(deliveries(), 300);
  int dropped = 0;
  std::uint64_t peak = 0;
  for (const auto& event : recorder.events(DiagnosticPhase::summary)) {
    if (event.operation != DiagnosticOperation::mailbox) continue;
    dropped += static_cast<int>(event.metrics.dropped.value_or(0));
    peak = std::max(peak, event.metrics.peak.value_or(0));
  }
  // 300 reports into a mailbox of 256 lose the 44 oldest, and the queue peaks at exactly 256.
  EXPECT_EQ(dropped, 44);
  EXPECT_EQ(peak, 256u);

  std::vector<int> received;
  while (auto report = channel->receive(0ns, {}))
    received.push_back((*report)[1] << 8 | (*report)[2]);
  ASSERT_EQ(received.size(), 256u);
  // Because the oldest are dropped, the survivors are numbers 45 (300 − 256 + 1) through 300, in
  // order.
  EXPECT_EQ(received.front(), 45);
  EXPECT_EQ(received.back(), 300);

  // Two readers at once: the later one fails at once, the other gets the report.
  const auto reader = [&] {
    try {
      auto report = channel->receive(kWait, {});
      return report ? std::string("report") : std::string("timeout");
    } catch (const OrvaneError& error) {
      const auto* failed = error.as<OrvaneError::IoFailed>();
      return failed ? failed->text : std::string(error.caseName());
    }
  };
  // Both readers wait on the same channel. One fails at once with kConcurrentReceiveText and the
  // other waits for the report sent below.
  auto a = std::async(std::launch::async, reader);
  auto b = std::async(std::launch::async, reader);
  std::string early;
  // This polls both futures until one is ready; the first to finish is the refused reader.
  while (early.empty()) {
    if (a.wait_for(1ms) == std::future_status::ready)
      early = a.get();
    else if (b.wait_for(1ms) == std::future_status::ready)
      early = b.get();
  }
  EXPECT_EQ(early, kConcurrentReceiveText);
  bed->sendInput(keyboard.vendor, report64(4, 1));
  // get() leaves the finished future invalid, so the still-valid one is the reader that was
  // waiting.
  const std::string late = a.valid() ? a.get() : b.get();
  EXPECT_EQ(late, "report");
  channel->close();
}

TEST_F(HidrawHIDServiceTest, CloseAndRemovalWakeAWaitingReceiveWithDisconnected) {
  const auto keyboard = addKeyboard();
  startService();
  awaitInterfaces(keyboard.id, 3);

  // The channel is captured by value, so the waiting thread keeps it alive while it blocks for up
  // to 30 s.
  const auto waitingReceive = [](std::shared_ptr<HIDReportChannel> channel) {
    return std::async(std::launch::async, [channel] {
      return thrownError<OrvaneError>([&] { channel->receive(30s, {}); });
    });
  };

  auto closed = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  auto waiter = waitingReceive(closed);
  closed->close();
  ASSERT_EQ(waiter.wait_for(kWait), std::future_status::ready);
  // close wakes a blocked receive well before its 30 s timeout, with Disconnected rather than a
  // timeout.
  EXPECT_EQ(waiter.get(), OrvaneError(OrvaneError::Disconnected{}));
  // Once the channel is closed, even a zero-timeout receive throws Disconnected instead of
  // returning no report.
  EXPECT_EQ(thrownError<OrvaneError>([&] { closed->receive(0ns, {}); }),
            OrvaneError(OrvaneError::Disconnected{}));

  auto unplugged = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  waiter = waitingReceive(unplugged);
  bed->unplug(keyboard.vendor);
  ASSERT_EQ(waiter.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(waiter.get(), OrvaneError(OrvaneError::Disconnected{}));
  EXPECT_EQ(thrownError<OrvaneError>([&] { unplugged->send(report64(4, 1)); }),
            OrvaneError(OrvaneError::Disconnected{}));
  unplugged->close();
  // After the vendor node is removed, its page is no longer offered, so opening it fails with
  // InterfaceNotFound.
  EXPECT_EQ(thrownError<OrvaneError>([&] { service->openChannel(keyboard.id, 0xFF1C, 4, {}); }),
            OrvaneError(OrvaneError::InterfaceNotFound{0xFF1C}));
}

namespace {

struct KeyCase {
  const char* name;
  std::vector<Bytes> reports;  // each confirmed read before the next is sent
  std::vector<KeyEvent> expected;
};

// Timestamps are zero so that events compare on usage and direction only; the test copies received
// events the same way before comparing.
KeyEvent down(std::uint16_t page, std::uint16_t usage) { return {{page, usage}, true, 0}; }
KeyEvent up(std::uint16_t page, std::uint16_t usage) { return {{page, usage}, false, 0}; }

}  // namespace

// Key capture is checked on a boot-protocol keyboard and on a one-interface composite keyboard
// that uses report IDs. The expected lists show that a key reported again while held adds no
// event, and a key still held by another report stays down.
TEST_F(HidrawHIDServiceTest, KeyEventsAreDecodedFromBootAndReportIDKeyboards) {
  const KeyCase cases[] = {
      {"boot keyboard",
       {{0, 0, 4, 0, 0, 0, 0, 0},
        {0, 0, 4, 0, 0, 0, 0, 0},  // held: nothing new
        {0, 0, 4, 5, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {0x02, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0}},
       {down(7, 4), down(7, 5), up(7, 4), up(7, 5), down(7, 0xE1), up(7, 0xE1)}},
      {"report-ID keyboard",
       {{1, 0, 0, 4, 0, 0, 0, 0, 0},
        {4, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // A in the bitmap too
        {2, 0xE9, 0x00},
        {1, 0, 0, 0, 0, 0, 0, 0, 0},  // A still held by the bitmap
        {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 0, 0}},
       {down(7, 4), down(0x0C, 0xE9), up(7, 4), up(0x0C, 0xE9)}},
  };
  const auto bootKeyboard = addKeyboard();
  HidrawTestBed::UsbKeyboard composite;
  composite.name = "1-4";
  const auto device = bed->addUsbDevice(composite);
  // Minor 10 keeps this node clear of the three-interface keyboard's minors 0 to 2.
  const auto compositeNode = bed->addInterface(device, composite, 0, kComposite, 10);
  const KeyboardID compositeID{0x046A, 0x01E2, 0x01400000};
  startService();
  awaitInterfaces(bootKeyboard.id, 3);
  awaitInterfaces(compositeID, 1);

  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const bool boot = std::string(test.name) == "boot keyboard";
    const auto& id = boot ? bootKeyboard.id : compositeID;
    const auto& node = boot ? bootKeyboard.boot : compositeNode;
    auto events = service->keyEvents(id);
    // A channel on the same interface sees every report too: it tells when
    // the HID thread has taken one, so reports never merge in the PTY.
    auto witness = service->openChannel(id, 0x01, boot ? 0 : 1, {});
    for (const auto& report : test.reports) {
      bed->sendInput(node, report);
      ASSERT_EQ(witness->receive(kWait, {}), report);
    }
    witness->close();
    std::vector<KeyEvent> received;
    std::uint64_t last = 0;
    while (received.size() < test.expected.size()) {
      auto next = events.nextUntil(Deadline::after(kWait));
      ASSERT_TRUE(next.value) << "after " << received.size() << " events";
      // Timestamps must never go backwards across the events of one stream.
      EXPECT_GE(next.value->value.timestamp, last);
      last = next.value->value.timestamp;
      EXPECT_FALSE(next.value->stamp);  // diagnostics off
      received.push_back({next.value->value.usage, next.value->value.isDown, 0});
    }
    EXPECT_EQ(received, test.expected);
    // After the expected events the stream must have nothing more, so a zero wait times out.
    EXPECT_TRUE(events.nextUntil(Deadline::after(0ms)).timedOut);
  }
}

TEST_F(HidrawHIDServiceTest, KeyEventStreamsEndWithDeviceNotFoundOrDisconnected) {
  const auto keyboard = addKeyboard();
  startService();
  awaitInterfaces(keyboard.id, 3);

  const KeyboardID absent{0x046A, 0x01E2, 0x09990000};
  auto missing = service->keyEvents(absent);
  // For an unknown keyboard the stream fails on its first read, not when it is created.
  EXPECT_EQ(thrownError<OrvaneError>([&] { missing.nextUntil(Deadline::after(kWait)); }),
            OrvaneError(OrvaneError::DeviceNotFound{absent}));

  auto events = service->keyEvents(keyboard.id);
  // Key capture and a channel share the boot interface's open count.
  auto channel = service->openChannel(keyboard.id, 0x01, 0, {});
  channel->close();
  bed->sendInput(keyboard.boot, {0, 0, 4, 0, 0, 0, 0, 0});
  auto pressed = events.nextUntil(Deadline::after(kWait));
  ASSERT_TRUE(pressed.value);  // still capturing after the channel closed
  bed->unplug(keyboard.boot);
  // Removing the boot interface ends the stream with Disconnected.
  EXPECT_EQ(thrownError<OrvaneError>([&] { events.nextUntil(Deadline::after(kWait)); }),
            OrvaneError(OrvaneError::Disconnected{}));
}

TEST_F(HidrawHIDServiceTest, RefusedOpensMapToAccessDeniedOrOpenFailed) {
  struct Case {
    const char* name;
    int error;
    OrvaneError expected;
    InputMonitoringStatus status;
  };
  const Case cases[] = {
      {"EACCES", EACCES, OrvaneError::accessDenied(), InputMonitoringStatus::denied},
      {"EPERM", EPERM, OrvaneError::accessDenied(), InputMonitoringStatus::denied},
      {"ENXIO", ENXIO, OrvaneError::openFailed(ENXIO), InputMonitoringStatus::granted},
  };
  const auto keyboard = addKeyboard();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    orvane::testing::RecordingDiagnostics recorder;
    // The opener fails every node with the case's errno, given as a negative return value.
    startService(recorder.port(), [&](const std::string&) { return -test.error; });
    awaitInterfaces(keyboard.id, 3);
    EXPECT_EQ(thrownError<OrvaneError>([&] { service->openChannel(keyboard.id, 0xFF1C, 4, {}); }),
              test.expected);
    auto events = service->keyEvents(keyboard.id);
    EXPECT_EQ(thrownError<OrvaneError>([&] { events.nextUntil(Deadline::after(kWait)); }),
              test.expected);
    EXPECT_EQ(service->accessStatus(), test.status);
    // requestAccess returns true only when the status is granted.
    EXPECT_EQ(service->requestAccess({}), test.status == InputMonitoringStatus::granted);
    bool reported = false;
    for (const auto& event : recorder.events()) {
      if (event.operation != DiagnosticOperation::permission) continue;
      reported = true;
      EXPECT_EQ(event.outcome, test.status == InputMonitoringStatus::granted
                                   ? DiagnosticOutcome::success
                                   : DiagnosticOutcome::failed);
    }
    EXPECT_TRUE(reported);
    // This drops the service built on this case's recorder before the recorder goes out of scope.
    service.reset();
  }
  // Without refusals (the test runs as root) access is granted, also with no node.
  startService();
  awaitInterfaces(keyboard.id, 3);
  EXPECT_EQ(service->accessStatus(), InputMonitoringStatus::granted);
}

TEST_F(HidrawHIDServiceTest, TheVendorSessionReadsAWholeConfigurationFromAnEmulatedKeyboard) {
  const auto keyboard = addKeyboard();
  startService();
  awaitInterfaces(keyboard.id, 3);

  // The keyboard's firmware: answers each 64-byte request on the node.
  orvane::testing::FakeKeyboardChannel firmware(4);
  firmware.setActiveProfile(1);
  std::atomic<bool> done{false};
  std::thread responder([&] {
    while (!done) {
      // The short 20 ms timeout lets the thread see done soon after the session ends.
      auto request = bed->readOutput(keyboard.vendor, 64, 20ms);
      if (!request) continue;
      firmware.send(*request);
      while (auto reply = firmware.receive(0ns, {})) bed->sendInput(keyboard.vendor, *reply);
    }
  });

  auto channel = service->openChannel(keyboard.id, 0xFF1C, 4, {});
  // Noise from before the session is dropped by it.
  bed->sendInput(keyboard.vendor, report64(4, 0xEE));
  VendorSession session(channel, 4, 2s, Diagnostics::disabled());
  KeyboardConfiguration configuration;
  // readConfiguration(3) must return the active profile and exactly three profile blocks equal to
  // the fake's.
  EXPECT_NO_THROW(configuration = session.readConfiguration(3));
  // The responder is stopped and joined before the channel closes, so it never writes to a node
  // the host has let go.
  done = true;
  responder.join();
  channel->close();

  EXPECT_EQ(configuration.activeProfile, 1);
  ASSERT_EQ(configuration.profiles.size(), 3u);
  for (int profile = 0; profile < 3; ++profile) {
    EXPECT_EQ(configuration.profiles[profile], firmware.profileBlock(profile)) << profile;
  }
}
