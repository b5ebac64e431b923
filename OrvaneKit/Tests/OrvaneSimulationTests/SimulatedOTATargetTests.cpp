/*
 * Drives the simulated keyboard hub as a Telink OTA target, using frames built by a
 * TelinkOTAProtocol for 64-byte reports with ID 5. sendAll pushes frames through
 * respondToOTAReport and expects exactly one reply each. endResult checks the header of the end
 * reply and returns its result byte. waitForReboot follows the hub's keyboard lists through an
 * unplug and back. Tests subscribe to updates() before transferring so they see that empty list.
 * The cases cover the version query, full and out-of-order transfers, failures that must leave the
 * firmware and transfer state untouched, echoes, short frames, unplugging, a FirmwareFlasher run,
 * and releasing the hub during a pending restart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"
#include "OrvaneCore/Firmware/TelinkOTAProtocol.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;

// Built once on first use and shared by every test.
const TelinkOTAProtocol& protocol() {
  static const TelinkOTAProtocol value = TelinkOTAProtocol::checkReportLength(5, 64);
  return value;
}

// Cuts the reboot from the default 1200 ms to 30 ms so waitForReboot returns quickly; the keyword
// is parsed as usual.
SimulatedKeyboardScenario quickReboot(std::string_view keyword = "") {
  auto scenario = parseSimulationScenario(keyword);
  scenario.rebootDelay = 30ms;
  return scenario;
}

// Sends frames straight to the hub; the last reply.
Bytes sendAll(SimulatedKeyboardHub& hub, const std::vector<Bytes>& frames) {
  Bytes last;
  for (const auto& frame : frames) {
    const auto replies = hub.respondToOTAReport(frame);
    // EXPECT rather than ASSERT: if there is no reply, at(0) then throws std::out_of_range, which
    // still fails the test.
    EXPECT_EQ(replies.size(), 1u);
    last = replies.at(0);
  }
  return last;
}

std::uint8_t endResult(const Bytes& reply) {
  // The end reply's first six bytes are fixed. Byte 6 holds the result: 0x00 after a good transfer
  // and 0x01 after a refused one, as the tests below use it.
  EXPECT_EQ(slice(reply, 0, 6), (Bytes{5, 0x02, 0x03, 0x00, 0x06, 0xFF}));
  return reply.at(6);
}

// Waits for the keyboard's list to go empty and come back.
KeyboardSummary waitForReboot(AsyncStream<std::vector<KeyboardSummary>>& updates) {
  // The first loop skips every non-empty list, including the one present before the transfer,
  // until the keyboard disappears. The second loop returns the first keyboard once it is listed
  // again. Both throw if the stream ends first.
  for (;;) {
    auto list = updates.next();
    if (!list) throw std::runtime_error("updates ended");
    if (list->empty()) break;
  }
  for (;;) {
    auto list = updates.next();
    if (!list) throw std::runtime_error("updates ended");
    if (!list->empty()) return list->front();
  }
}

TEST(SimulatedOTATarget, VersionQueryByScenario) {
  struct Case {
    std::string keyword;
    std::uint16_t release;
    std::uint32_t crc;
  };
  // Both scenarios report release 0x0117 and differ only in the CRC.
  for (const Case& c : {Case{"", 0x0117, 0xCFE1A03E}, Case{"customfw", 0x0117, 0x675ED3B0}}) {
    auto hub = makeHub(parseSimulationScenario(c.keyword));
    const Bytes reply = sendAll(*hub, {protocol().versionQuery()});
    // A 64-byte reply: the four header bytes, version and CRC up to byte 11, then bytes 12 to 63
    // (52 bytes) all 0xFF.
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(slice(reply, 0, 4), (Bytes{5, 0x01, 0x08, 0x00}));
    const auto status = protocol().parseVersion(reply);
    ASSERT_TRUE(status) << c.keyword;
    EXPECT_EQ(status->version, c.release) << c.keyword;
    EXPECT_EQ(status->crc, c.crc) << c.keyword;
    EXPECT_EQ(slice(reply, 12, 52), Bytes(52, 0xFF));
  }
}

TEST(SimulatedOTATarget, FullTransferRebootsIntoTheNewImage) {
  auto hub = makeHub(quickReboot());
  auto updates = hub->updates();
  const Bytes image = SyntheticUpdater::telinkImage(0x0120, 6000);
  // The last report of a transfer is the end frame, which the other tests take with
  // reports.back().
  auto transfer = protocol().transferReports(image);
  std::vector<Bytes> frames{protocol().startCommand()};
  frames.insert(frames.end(), transfer.reports.begin(), transfer.reports.end());
  EXPECT_EQ(endResult(sendAll(*hub, frames)), 0x00);

  const auto back = waitForReboot(updates);
  EXPECT_EQ(back.releaseNumber, 0x0120);
  const auto status = protocol().parseVersion(sendAll(*hub, {protocol().versionQuery()}));
  EXPECT_EQ(status->version, 0x0120u);
  // The CRC covers the first 5996 bytes of the 6000-byte image, that is, all but its last four.
  EXPECT_EQ(status->crc, Checksums::crc32(std::span(image).first(5996)));
}

TEST(SimulatedOTATarget, PacketsInReverseOrderGiveTheSameImage) {
  auto hub = makeHub(quickReboot());
  auto updates = hub->updates();
  const Bytes image = SyntheticUpdater::telinkImage(0x0121, 6000);
  auto reports = protocol().transferReports(image).reports;
  // The end frame is held back so only the data packets are reversed. The image is complete before
  // the end frame arrives, so packets are placed by their index, not by arrival order.
  const Bytes end = reports.back();
  reports.pop_back();
  std::reverse(reports.begin(), reports.end());
  sendAll(*hub, {protocol().startCommand()});
  sendAll(*hub, reports);
  EXPECT_EQ(hub->otaState().image, image);
  EXPECT_EQ(endResult(sendAll(*hub, {end})), 0x00);
  EXPECT_EQ(waitForReboot(updates).releaseNumber, 0x0121);
}

TEST(SimulatedOTATarget, FailedTransfersKeepTheFirmware) {
  const Bytes image = SyntheticUpdater::telinkImage(0x0120, 6000);
  const auto transfer = protocol().transferReports(image);
  const Bytes end = transfer.reports.back();
  const std::vector<Bytes> data(transfer.reports.begin(), transfer.reports.end() - 1);
  // The end frame carries the last packet index little-endian in bytes 6 and 7.
  const int lastIndex = end[6] | (end[7] << 8);

  Bytes badCRC = data.at(2);
  badCRC[4 + 2] ^= 0xFF;  // an image byte of the first packet
  Bytes badImage = image;
  // Flipping one bit leaves every packet valid, but the whole image no longer matches its CRC.
  badImage[100] ^= 1;  // the image CRC no longer matches
  Bytes earlyEnd = end;
  // Announces one packet fewer than were sent.
  earlyEnd[6] = static_cast<std::uint8_t>(lastIndex - 1);
  earlyEnd[7] = static_cast<std::uint8_t>((lastIndex - 1) >> 8);

  struct Case {
    std::string name;
    std::vector<Bytes> frames;
  };
  auto concat = [](std::initializer_list<std::vector<Bytes>> parts) {
    std::vector<Bytes> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const auto start = std::vector<Bytes>{protocol().startCommand()};
  // "data before start only" gets no start, so its data is ignored and the end fails. In "packet
  // CRC error, even when resent" all good data, including a correct copy of the bad packet,
  // follows the bad one, and the transfer still fails. "image too short" sends 48 bytes.
  const Case cases[] = {
      {"end without start", {end}},
      {"data before start only", concat({data, {end}})},
      {"wrong last index", concat({start, data, {earlyEnd}})},
      {"packet CRC error, even when resent", concat({start, {badCRC}, data, {end}})},
      {"image CRC mismatch", concat({start, protocol().transferReports(badImage).reports})},
      {"image too short", concat({start, protocol().transferReports(Bytes(48, 0x30)).reports})},
  };
  for (const auto& c : cases) {
    auto hub = makeHub(quickReboot());
    EXPECT_EQ(endResult(sendAll(*hub, c.frames)), 0x01) << c.name;
    // After any failure the transfer state is back to its default, the release and CRC are still
    // the default scenario's, and the keyboard was never unplugged.
    EXPECT_EQ(hub->otaState(), SimulatedKeyboardHub::OTAState{}) << c.name;
    EXPECT_EQ(hub->releaseNumber(), 0x0117) << c.name;
    EXPECT_EQ(hub->firmwareCRC(), 0xCFE1A03Eu) << c.name;
    EXPECT_EQ(hub->keyboards().size(), 1u) << c.name;
  }
}

TEST(SimulatedOTATarget, VersionlessImageKeepsTheReleaseButTakesTheCRC) {
  // Both 0x0000 and 0xFFFF count as no version: the release stays 0x0117, while the CRC is taken
  // from the new image.
  for (std::uint16_t version : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}}) {
    auto hub = makeHub(quickReboot());
    auto updates = hub->updates();
    const Bytes image = SyntheticUpdater::telinkImage(version, 6000);
    auto frames = protocol().transferReports(image).reports;
    frames.insert(frames.begin(), protocol().startCommand());
    EXPECT_EQ(endResult(sendAll(*hub, frames)), 0x00);
    EXPECT_EQ(waitForReboot(updates).releaseNumber, 0x0117);
    EXPECT_EQ(hub->firmwareCRC(), Checksums::crc32(std::span(image).first(5996)));
  }
}

TEST(SimulatedOTATarget, StartFrameDropsWhatWasReceived) {
  auto hub = makeHub();
  const auto reports = protocol().transferReports(SyntheticUpdater::telinkImage(1, 6000)).reports;
  sendAll(*hub, {protocol().startCommand(), reports.at(0)});
  // A second start clears the received image and resets highestIndex to -1, yet the transfer stays
  // started.
  EXPECT_EQ(hub->otaState().highestIndex, 2);
  sendAll(*hub, {protocol().startCommand()});
  EXPECT_EQ(hub->otaState().highestIndex, -1);
  EXPECT_TRUE(hub->otaState().image.empty());
  EXPECT_TRUE(hub->otaState().started);
}

TEST(SimulatedOTATarget, DataAndStartFramesAreEchoed) {
  auto hub = makeHub();
  const auto reports = protocol().transferReports(SyntheticUpdater::telinkImage(1, 6000)).reports;
  // Before a start, a data frame comes back unchanged and the transfer state stays default. After
  // a start, the start command is echoed as well.
  EXPECT_EQ(sendAll(*hub, {reports.at(0)}), reports.at(0));  // before start: ignored, echoed
  EXPECT_EQ(hub->otaState(), SimulatedKeyboardHub::OTAState{});
  EXPECT_EQ(sendAll(*hub, {protocol().startCommand()}), protocol().startCommand());
}

TEST(SimulatedOTATarget, ShortFramesAreRefusedWithoutTouchingTheTransfer) {
  auto hub = makeHub();
  sendAll(*hub, {protocol().startCommand()});
  // Frames of 1 to 7 bytes each get a failure end reply without ending the started transfer.
  for (std::size_t size = 1; size < 8; ++size) {
    Bytes frame = protocol().versionQuery();
    frame.resize(size);
    EXPECT_EQ(endResult(sendAll(*hub, {frame})), 0x01) << size;
  }
  EXPECT_TRUE(hub->otaState().started);
}

TEST(SimulatedOTATarget, UnplugResetsTheTransfer) {
  auto hub = makeHub();
  sendAll(*hub, {protocol().startCommand()});
  hub->unplug();
  EXPECT_EQ(hub->otaState(), SimulatedKeyboardHub::OTAState{});
}

TEST(SimulatedOTATarget, FlasherFlashesTheCatalogPackage) {
  auto hub = makeHub(quickReboot());
  auto updates = hub->updates();
  // The catalog offers release 0x0118. The channel is opened on usage page 0xFFEF with the updater
  // image's report ID, and every flasher timeout is 2 s.
  const SimulatedFirmwareCatalog catalog(KeyboardModel::tarok75(), 0x0118);
  const UpdaterImage image = UpdaterImage::fromUpdater(catalog.updater());
  auto channel = hub->openChannel(hub->deviceID(), 0xFFEF, image.reportID, {});
  const FirmwareFlasher flasher(channel, image.reportID, {2s, 2s, 2s, 2s}, Diagnostics::disabled());
  const auto before = flasher.readVersion({});
  EXPECT_EQ(before.version, 0x0117u);
  flasher.flash(image, [](const FlashProgress&) {}, {});
  const auto back = waitForReboot(updates);
  EXPECT_EQ(back.releaseNumber, 0x0118);
  EXPECT_THROW(channel->send(protocol().versionQuery()), OrvaneError);  // closed by the restart
  // The restart closed the old channel, so reading the new CRC needs a fresh one.
  auto fresh = hub->openChannel(hub->deviceID(), 0xFFEF, image.reportID, {});
  const FirmwareFlasher after(fresh, image.reportID, {2s, 2s, 2s, 2s}, Diagnostics::disabled());
  EXPECT_EQ(after.readVersion({}).crc, image.embeddedCRC);
}

TEST(SimulatedOTATarget, HubReleasedDuringRestartIsHarmless) {
  auto hub = makeHub(quickReboot());
  auto updates = hub->updates();
  // The weak pointer shows whether anything, such as the pending restart, still holds the hub
  // after it is released.
  const std::weak_ptr<SimulatedKeyboardHub> weak = hub;
  auto frames = protocol().transferReports(SyntheticUpdater::telinkImage(2, 6000)).reports;
  frames.insert(frames.begin(), protocol().startCommand());
  EXPECT_EQ(endResult(sendAll(*hub, frames)), 0x00);
  hub.reset();  // cancels and joins the restart
  // The pending restart kept nothing alive, and it never brought the
  // keyboard back: the lists end with the hub, none after an unplug shows a
  // keyboard again.
  EXPECT_TRUE(weak.expired());
  bool unplugged = false;
  // Reads lists until the stream ends. A 10 s timeout means the stream outlived the hub. Once an
  // empty list has been seen, no later list may show a keyboard.
  for (;;) {
    const auto next = updates.nextUntil(Deadline::after(10s));
    ASSERT_FALSE(next.timedOut) << "the lists outlived the hub";
    if (!next.value) break;
    if (next.value->empty()) unplugged = true;
    EXPECT_FALSE(unplugged && !next.value->empty()) << "the restart ran after the release";
  }
}

}  // namespace
}  // namespace orvane
