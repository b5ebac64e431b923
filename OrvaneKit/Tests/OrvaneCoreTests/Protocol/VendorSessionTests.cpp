/*
 * Checks how VendorSession turns reads, writes and configuration edits into vendor request reports
 * over a FakeKeyboardChannel. The fake answers from an in-memory configuration space and records
 * every report, receive wait and discard. Most tests clear the fake's records, call one session
 * method, then compare two things: the sent reports, decoded by chunksOf, against the expected
 * chunks, and the answer against the fake's own state. Faults, responders and send hooks set on
 * the fake stay until cleared, so loops over cases clear them per case. Tests that need untouched
 * device state build a fresh channel and session.
 */
#include "OrvaneCore/Protocol/VendorSession.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../Support/FakeKeyboardChannel.hpp"
#include "../Support/RecordingDiagnostics.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorPacket.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"
#include "VendorRequests.hpp"

namespace orvane::vendor_session_tests {

using namespace std::chrono_literals;
using orvane::testing::FakeKeyboardChannel;
using orvane::testing::RecordingDiagnostics;
using orvane::testing::thrownError;
using namespace orvane::testing::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One transfer as a request carries it: the length byte and the two-byte offset.
struct Chunk {
  int length;
  int offset;
  friend bool operator==(const Chunk&, const Chunk&) = default;
};

// Picks the reports of one command and decodes their length (byte 4) and little-endian offset
// (bytes 5-6), in send order; every report must be at least 7 bytes long.
std::vector<Chunk> chunksOf(const std::vector<Bytes>& reports, std::uint8_t command) {
  std::vector<Chunk> chunks;
  for (const auto& report : reports) {
    // For example, bytes 4-6 of 8, 0x38, 0x01 give {8, 0x38 | 0x100} = {8, 312}.
    if (report[3] == command) chunks.push_back({report[4], report[5] | (report[6] << 8)});
  }
  return chunks;
}

// Gives the text of a Timeout so that a comparison with the expected text fails readably: "no
// error" when nothing was thrown, and the error's what() when another case was thrown.
std::string timeoutText(const std::optional<OrvaneError>& error) {
  if (!error) return "no error";
  auto* timeout = error->as<OrvaneError::Timeout>();
  return timeout ? timeout->text : std::string("not a timeout: ") + error->what();
}

class VendorSessionTest : public ::testing::Test {
 protected:
  // Shared, so the session and the test both hold the channel; the test reaches into it for faults
  // and records.
  std::shared_ptr<FakeKeyboardChannel> keyboard = std::make_shared<FakeKeyboardChannel>();
  RecordingDiagnostics recorder;
  // The fake answers only requests whose byte 0 is its report ID, 4 by default, and the packets
  // built in the expectations pass the same 4; the 2 s deadline bounds each exchange.
  VendorSession session{keyboard, 4, 2s, recorder.port()};
};

}  // namespace

TEST_F(VendorSessionTest, ReadsInChunksOfAtMost56Bytes) {
  Bytes space = keyboard->configSpace();
  // Byte i holds i (wrapping at 256) so that any wrong offset shows in the data; byte 0, the
  // active profile, stays 0.
  for (std::size_t i = 1; i < space.size(); ++i) keyboard->setByte(i, static_cast<std::uint8_t>(i));
  space = keyboard->configSpace();
  struct Case {
    int length;
    int offset;
    std::vector<Chunk> chunks;
  };
  // A zero or negative length sends nothing and returns nothing; longer reads split into 56-byte
  // chunks and a remainder, e.g. 120 at 0 is 56 at 0, 56 at 56 and 8 at 112.
  const std::vector<Case> cases = {
      {0, 0, {}},
      {-3, 0, {}},
      {1, 0, {{1, 0}}},
      {56, 0, {{56, 0}}},
      {57, 10, {{56, 10}, {1, 66}}},
      {64, 128, {{56, 128}, {8, 184}}},
      {120, 0, {{56, 0}, {56, 56}, {8, 112}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " at " << c.offset);
    keyboard->clearRecords();
    const Bytes data = session.read(VendorCommand::readConfig, c.length, c.offset);
    EXPECT_EQ(chunksOf(keyboard->sentReports(), kRead), c.chunks);
    // No report besides the read chunks may go out.
    EXPECT_EQ(keyboard->sentReports().size(), c.chunks.size());
    const Bytes expected =
        c.length > 0 ? Bytes(space.begin() + c.offset, space.begin() + c.offset + c.length)
                     : Bytes{};
    EXPECT_EQ(data, expected);
    // Pending input is discarded once before every chunk, so the count equals the number of
    // requests.
    EXPECT_EQ(keyboard->discardCount(), static_cast<int>(c.chunks.size()));
  }
  // The exact requests of a profile block at offset 128.
  keyboard->clearRecords();
  // A 64-byte profile block at 128 is two requests, 56 at 128 and 8 at 184.
  session.read(VendorCommand::readConfig, 64, 128);
  EXPECT_EQ(keyboard->sentReports(),
            (std::vector<Bytes>{VendorPacket::request(VendorCommand::readConfig, 56, 128, 4),
                                VendorPacket::request(VendorCommand::readConfig, 8, 184, 4)}));
}

TEST_F(VendorSessionTest, WritesInChunksOfAtMost56Bytes) {
  // write() sends no beginConfig, and by default the fake refuses writes outside configuration
  // mode.
  keyboard->requireConfigMode(false);
  struct Case {
    int count;
    int offset;
    std::vector<Chunk> chunks;
  };
  const std::vector<Case> cases = {
      {0, 0, {}},
      {3, 70, {{3, 70}}},
      {56, 64, {{56, 64}}},
      {57, 100, {{56, 100}, {1, 156}}},
      {120, 200, {{56, 200}, {56, 256}, {8, 312}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " at " << c.offset);
    keyboard->clearRecords();
    // Bytes 0x80, 0x81, … differ from the zeroed space, so the final check proves that the write
    // landed.
    Bytes bytes(static_cast<std::size_t>(c.count));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x80 + i);
    session.write(bytes, c.offset);
    const auto sent = keyboard->sentReports();
    EXPECT_EQ(chunksOf(sent, kWrite), c.chunks);
    ASSERT_EQ(sent.size(), c.chunks.size());
    // Chunks take consecutive slices of the input: 57 bytes at 100 are bytes 0-55 at 100 and byte
    // 56 at 156.
    std::size_t position = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const auto length = static_cast<std::size_t>(c.chunks[i].length);
      const Bytes slice(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                        bytes.begin() + static_cast<std::ptrdiff_t>(position + length));
      EXPECT_EQ(sent[i], VendorPacket::write(slice, c.chunks[i].offset, 4));
      position += length;
    }
    const Bytes space = keyboard->configSpace();
    EXPECT_EQ(Bytes(space.begin() + c.offset, space.begin() + c.offset + c.count), bytes);
  }
}

TEST_F(VendorSessionTest, TransfersOutsideTheAddressSpaceAreRefusedBeforeSending) {
  // 64 bytes at 0xFFC1 and 2 bytes at 0xFFFF both end at 0x10001, past what the two offset bytes
  // can address; profile 1024's block would start at 1024 × 64 = 0x10000, and 256 does not fit the
  // one-byte active index.
  EXPECT_THROW(session.read(VendorCommand::readConfig, 64, 0xFFC1), std::invalid_argument);
  EXPECT_THROW(session.read(VendorCommand::readConfig, 4, -1), std::invalid_argument);
  EXPECT_THROW(session.write(Bytes(2, 1), 0xFFFF), std::invalid_argument);
  EXPECT_THROW(session.readProfile(1024), std::invalid_argument);
  EXPECT_THROW(session.readProfile(-1), std::invalid_argument);
  EXPECT_THROW(session.activateProfile(256), std::invalid_argument);
  EXPECT_THROW(session.readConfiguration(-1), std::invalid_argument);
  // Every refusal happens before any report is sent.
  EXPECT_TRUE(keyboard->sentReports().empty());
}

TEST_F(VendorSessionTest, QueuedInputIsDiscardedBeforeTheRequest) {
  const Bytes request = VendorPacket::request(VendorCommand::readConfig, 1, 0, 4);
  // A stale answer that would match, queued before the request.
  Bytes stale = FakeKeyboardChannel::reply(request, 0, Bytes{9});
  // The stale reply carries 9 for byte 0 while the keyboard holds 2, so reading 2 shows that the
  // queue was emptied before the request went out.
  keyboard->queueInput(stale);
  keyboard->setActiveProfile(2);
  EXPECT_EQ(session.readActiveProfile(), 2);
  EXPECT_EQ(keyboard->discardCount(), 1);
}

TEST_F(VendorSessionTest, NonMatchingRepliesAreSkippedWithinTheDeadline) {
  const Bytes request = VendorPacket::request(VendorCommand::readConfig, 4, 64, 4);
  const Bytes good = FakeKeyboardChannel::reply(request, 0, Bytes{1, 2, 3, 4});
  // Each altered reply differs from the good one in a single byte: report ID, command, length,
  // offset low or offset high.
  auto alteredAt = [&](std::size_t index, std::uint8_t value) {
    Bytes bad = good;
    bad[index] = value;
    return bad;
  };
  // The fake queues these eight reports in order for the one request; the first seven (too short,
  // altered or empty) must be skipped and the eighth accepted.
  keyboard->setResponder([&](const Bytes&) -> std::optional<std::vector<Bytes>> {
    return std::vector<Bytes>{Bytes(7, 4),     alteredAt(0, 5), alteredAt(3, 6), alteredAt(4, 8),
                              alteredAt(5, 0), alteredAt(6, 1), Bytes{},         good};
  });
  EXPECT_EQ(session.read(VendorCommand::readConfig, 4, 64), (Bytes{1, 2, 3, 4}));
  const auto waits = keyboard->receiveTimeouts();
  // One receive per queued report; each wait must be positive and no longer than the 2 s deadline.
  ASSERT_EQ(waits.size(), 8u);
  for (auto wait : waits) {
    EXPECT_GT(wait, 0ns);
    EXPECT_LE(wait, 2s);
  }
}

TEST_F(VendorSessionTest, NoMatchingReplyIsATimeoutNamingTheCommand) {
  struct Case {
    VendorCommand command;
    const char* text;
  };
  // The time-out text names the command byte in hex, so each silenced command has its own text.
  const std::vector<Case> cases = {{VendorCommand::readConfig, "命令 0x05 无回复"},
                                   {VendorCommand::readBattery, "命令 0x1A 无回复"},
                                   {VendorCommand::readDeviceStatus, "命令 0x1D 无回复"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Clears the previous case's silenced command so that only the current one goes unanswered.
    keyboard->clearFaults();
    keyboard->silenceCommand(rawValue(c.command));
    EXPECT_EQ(timeoutText(thrownError<OrvaneError>([&] { session.read(c.command, 6, 0); })),
              c.text);
  }
  // Only replies that do not match arrive: still the time-out.
  keyboard->clearFaults();
  keyboard->setResponder([](const Bytes& request) -> std::optional<std::vector<Bytes>> {
    Bytes other = FakeKeyboardChannel::reply(request, 0, Bytes(8, 0));
    // Flipping bit 6 of the offset's low byte makes the reply answer a different address, so it
    // never matches.
    other[5] ^= 0x40;
    return std::vector<Bytes>{other};
  });
  // readActiveProfile reads with command 0x05, which is the command the text names.
  EXPECT_EQ(timeoutText(thrownError<OrvaneError>([&] { session.readActiveProfile(); })),
            "命令 0x05 无回复");

  // A deadline that has passed already gives up without waiting.
  keyboard->setResponder(nullptr);
  keyboard->clearRecords();
  // With a zero deadline the session sends the request once and gives up without a single receive,
  // as the two checks below show.
  VendorSession impatient(keyboard, 4, 0ns, Diagnostics::disabled());
  EXPECT_EQ(timeoutText(thrownError<OrvaneError>(
                [&] { impatient.control(VendorCommand::beginConfig, true); })),
            "命令 0x01 无回复");
  EXPECT_TRUE(keyboard->receiveTimeouts().empty());
  EXPECT_EQ(keyboard->sentReports().size(), 1u);
}

TEST_F(VendorSessionTest, ChannelErrorsPassThrough) {
  // A send failure surfaces as the channel's own error, not wrapped.
  keyboard->failSendOf(kRead, OrvaneError::ioFailed("写入失败"));
  EXPECT_EQ(thrownError<OrvaneError>([&] { session.readActiveProfile(); }),
            OrvaneError::ioFailed("写入失败"));
  keyboard->clearFaults();
  // Receive errors pass through the same way.
  keyboard->failReceives(OrvaneError::disconnected());
  EXPECT_EQ(thrownError<OrvaneError>([&] { session.readActiveProfile(); }),
            OrvaneError::disconnected());
}

TEST_F(VendorSessionTest, RepliesThatAreRejectedOrShortFail) {
  // A refused read is reported with the command (5) and the status byte.
  keyboard->rejectCommand(kRead, 0xFE);
  EXPECT_EQ(thrownError<OrvaneError>([&] { session.readActiveProfile(); }),
            OrvaneError::deviceRejected(5, 0xFE));
  keyboard->clearFaults();
  // The session does not treat status 0xFD in the reply as a refusal.
  keyboard->rejectCommand(kRead, 0xFD);  // accepted
  EXPECT_NO_THROW(session.readActiveProfile());

  keyboard->clearFaults();
  keyboard->setResponder([](const Bytes& request) -> std::optional<std::vector<Bytes>> {
    Bytes reply = FakeKeyboardChannel::reply(request, 0);
    // Cutting the 64-byte reply to 63 leaves 55 payload bytes for a 56-byte read.
    reply.resize(8 + 55);  // one byte fewer than asked for
    return std::vector<Bytes>{reply};
  });
  EXPECT_EQ(thrownError<OrvaneError>([&] { session.read(VendorCommand::readConfig, 56, 0); }),
            OrvaneError::malformedReply("回复长度不足"));

  // A block the decoder refuses.
  keyboard->setResponder([](const Bytes& request) -> std::optional<std::vector<Bytes>> {
    // An all-zero block lacks the 0xAA 0x55 start that the fake's statusBlock writes; only the
    // error's case is checked, not its text.
    Bytes status(56, 0);
    return std::vector<Bytes>{FakeKeyboardChannel::reply(request, 0, status)};
  });
  const auto malformed = thrownError<OrvaneError>([&] { session.readStatus(); });
  EXPECT_TRUE(malformed && malformed->is<OrvaneError::MalformedReply>());
}

TEST_F(VendorSessionTest, ActivateProfileSendsBeginWriteEnd) {
  // Activation is beginConfig, then a one-byte write of the index at offset 0, then endConfig.
  session.activateProfile(2);
  EXPECT_EQ(keyboard->sentReports(),
            (std::vector<Bytes>{VendorPacket::command(VendorCommand::beginConfig, 4),
                                VendorPacket::write(Bytes{2}, 0, 4),
                                VendorPacket::command(VendorCommand::endConfig, 4)}));
  EXPECT_EQ(keyboard->configSpace()[0], 2);
  // endConfig took the fake out of configuration mode.
  EXPECT_FALSE(keyboard->inConfigMode());
}

TEST_F(VendorSessionTest, ReadConfigurationReadsEveryProfileAndAnActiveOneBeyond) {
  struct Case {
    int profileCount;
    std::uint8_t active;
    std::vector<int> blocks;  // read in this order
    std::vector<int> result;  // indices of the result, sorted
  };
  // A block beyond profileCount is read only when the active index points there: active 5 adds
  // block 5 at 320, and with no profiles only the active block is read.
  const std::vector<Case> cases = {
      {3, 1, {0, 1, 2}, {0, 1, 2}},
      {3, 5, {0, 1, 2, 5}, {0, 1, 2, 5}},
      {0, 2, {2}, {2}},
      {1, 0, {0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.profileCount << " profiles, active " << int(c.active));
    keyboard->clearRecords();
    keyboard->setActiveProfile(c.active);
    const auto configuration = session.readConfiguration(c.profileCount);
    // The active byte is read first, then each block as 56 bytes and the 8 that remain.
    std::vector<Chunk> expected{{1, 0}};
    for (int block : c.blocks) {
      expected.push_back({56, block * 64});
      expected.push_back({8, block * 64 + 56});
    }
    EXPECT_EQ(chunksOf(keyboard->sentReports(), kRead), expected);
    EXPECT_EQ(configuration.activeProfile, c.active);
    std::vector<int> indices;
    for (const auto& profile : configuration.profiles) indices.push_back(profile.profile);
    EXPECT_EQ(indices, c.result);
    for (const auto& profile : configuration.profiles) {
      // Each returned profile matches what the fake decodes from its own space.
      EXPECT_EQ(profile, keyboard->profileBlock(profile.profile));
    }
  }
}

TEST_F(VendorSessionTest, SnapshotReadsDeviceInfoOnlyWhenAsked) {
  keyboard->setBattery({55, 1, 0, 0, 0, 0});
  // Without device info, only configuration reads go out.
  const auto wired = session.snapshot(3, false);
  EXPECT_FALSE(wired.battery);
  EXPECT_FALSE(wired.status);
  for (auto command : keyboard->sentCommands()) EXPECT_EQ(command, kRead);

  keyboard->clearRecords();
  const auto wireless = session.snapshot(3, true);
  ASSERT_TRUE(wireless.battery);
  EXPECT_EQ(wireless.battery->percent, 55);
  // Battery bytes {55, 1, …} decode as 55 % and charging.
  EXPECT_TRUE(wireless.battery->charging.is<BatteryCharging::Charging>());
  ASSERT_TRUE(wireless.status);
  EXPECT_EQ(wireless.status->productID, 0x01E2);
  const auto sent = keyboard->sentReports();
  ASSERT_GE(sent.size(), 2u);
  // Battery and status are read first, the battery as 6 bytes and the status as 56.
  EXPECT_EQ(sent[0], VendorPacket::request(VendorCommand::readBattery, 6, 0, 4));
  EXPECT_EQ(sent[1], VendorPacket::request(VendorCommand::readDeviceStatus, 56, 0, 4));
  // Two device reads plus the seven reads of a three-profile configuration.
  EXPECT_EQ(sent.size(), 2u + 7u);
  EXPECT_EQ(wireless.configuration, wired.configuration);

  keyboard->clearRecords();
  keyboard->setActiveProfile(1);
  const auto active = session.activeSnapshot(false);
  EXPECT_EQ(active.configuration.activeProfile, 1);
  ASSERT_EQ(active.configuration.profiles.size(), 1u);
  EXPECT_EQ(active.configuration.profiles[0], keyboard->profileBlock(1));
  // One active byte plus the two chunks of block 1.
  EXPECT_EQ(keyboard->sentReports().size(), 3u);
}

TEST_F(VendorSessionTest, UpdateWritesOnlyTheChangedRanges) {
  const ProfileSettings stored = keyboard->profileBlock(1).settings();
  // Builds a patch that starts from the stored settings, changes some of them and marks the given
  // fields.
  auto patch = [&](auto edit, ProfileFieldSet fields) {
    ProfileSettings values = stored;
    edit(values);
    return ProfilePatch(values, fields);
  };
  struct Case {
    const char* name;
    ProfilePatch patch;
    std::vector<Chunk> writes;
  };
  // Profile 1's block starts at 64. A gap of two unchanged bytes between changed ones is written
  // through, while a gap of three splits the write: effect at 65 and random colour at 69 give two
  // writes.
  const std::vector<Case> cases = {
      {"brightness and speed: bytes 2-3",
       patch([](ProfileSettings& s) { s.brightness = 4, s.speed = 1; },
             {ProfileField::brightness, ProfileField::speed}),
       {{2, 66}}},
      {"brightness and random colour: two unchanged bytes between, one write",
       patch([](ProfileSettings& s) { s.brightness = 0, s.randomColor = true; },
             {ProfileField::brightness, ProfileField::randomColor}),
       {{4, 66}}},
      {"effect and random colour: three unchanged bytes between, two writes",
       patch([](ProfileSettings& s) { s.effect = 0, s.randomColor = true; },
             {ProfileField::effect, ProfileField::randomColor}),
       {{1, 65}, {1, 69}}},
      {"both timers: bytes 34-37",
       patch([](ProfileSettings& s) { s.sleepSeconds = 300, s.deepSleepMinutes = 300; },
             {ProfileField::sleepSeconds, ProfileField::deepSleepMinutes}),
       {{4, 98}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh channel per case, so that every patch starts from the same stored block.
    auto fresh = std::make_shared<FakeKeyboardChannel>();
    VendorSession on(fresh, 4, 2s, Diagnostics::disabled());
    const ProfileConfig before = fresh->profileBlock(1);
    const ProfileUpdate update = on.update(1, c.patch);
    EXPECT_TRUE(update.written);
    EXPECT_EQ(update.config, fresh->profileBlock(1));
    // The returned block is the stored one with the patch applied.
    EXPECT_EQ(update.config.raw, before.applying(c.patch));
    const auto sent = fresh->sentReports();
    // Two reads of the block, beginConfig, one write per range, endConfig, then two reads to read
    // the block back.
    std::vector<std::uint8_t> expectedCommands{kRead, kRead, kBegin};
    for (std::size_t i = 0; i < c.writes.size(); ++i) expectedCommands.push_back(kWrite);
    expectedCommands.insert(expectedCommands.end(), {kEnd, kRead, kRead});
    EXPECT_EQ(fresh->sentCommands(), expectedCommands);
    EXPECT_EQ(chunksOf(sent, kWrite), c.writes);
    const ProfileConfig::Block target = before.applying(c.patch);
    for (const auto& report : sent) {
      if (report[3] != kWrite) continue;
      const int offset = report[5] | (report[6] << 8);
      // Profile 1 starts at 64, so a write at offset o carries target bytes from o − 64 on; for
      // example, {4, 66} carries bytes 2-5.
      const Bytes bytes(target.begin() + (offset - 64), target.begin() + (offset - 64) + report[4]);
      EXPECT_EQ(report, VendorPacket::write(bytes, offset, 4));
    }
  }
}

TEST_F(VendorSessionTest, UpdateWithoutChangeOnlyReads) {
  const ProfileSettings stored = keyboard->profileBlock(2).settings();
  // A patch of the stored values changes nothing, so the block is read and nothing is written or
  // read back.
  const ProfileUpdate update = session.update(2, ProfilePatch(stored));
  EXPECT_FALSE(update.written);
  EXPECT_EQ(update.config, keyboard->profileBlock(2));
  // Profile 2's block sits at 128.
  EXPECT_EQ(chunksOf(keyboard->sentReports(), kRead), (std::vector<Chunk>{{56, 128}, {8, 184}}));
  EXPECT_EQ(keyboard->sentReports().size(), 2u);
}

TEST_F(VendorSessionTest, EndConfigIsSentAfterAFailedWrite) {
  ProfileSettings values = keyboard->profileBlock(0).settings();
  values.brightness = 0;
  const ProfilePatch patch(values, {ProfileField::brightness});
  struct Case {
    const char* name;
    std::uint8_t rejected;
    OrvaneError error;
    std::vector<std::uint8_t> commands;
  };
  // After a successful beginConfig, endConfig goes out even when a write fails, and the first
  // error is the one thrown; when beginConfig itself is refused, no endConfig follows.
  const std::vector<Case> cases = {
      {"write rejected",
       kWrite,
       OrvaneError::deviceRejected(6, 0xFE),
       {kRead, kRead, kBegin, kWrite, kEnd}},
      {"endConfig rejected after good writes",
       kEnd,
       OrvaneError::deviceRejected(2, 0xFE),
       {kRead, kRead, kBegin, kWrite, kEnd}},
      {"beginConfig rejected: no endConfig",
       kBegin,
       OrvaneError::deviceRejected(1, 0xFE),
       {kRead, kRead, kBegin}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = std::make_shared<FakeKeyboardChannel>();
    // rejectCommand uses its default status 0xFE, matching the expected errors.
    fresh->rejectCommand(c.rejected);
    VendorSession on(fresh, 4, 2s, Diagnostics::disabled());
    EXPECT_EQ(thrownError<OrvaneError>([&] { on.update(0, patch); }), c.error);
    EXPECT_EQ(fresh->sentCommands(), c.commands);
  }
  // A failed write and a failed endConfig: the write's error is reported.
  auto fresh = std::make_shared<FakeKeyboardChannel>();
  fresh->rejectCommand(kWrite, 0xFE);
  // endConfig also fails, by getting no reply.
  fresh->silenceCommand(kEnd);
  VendorSession on(fresh, 4, 2s, Diagnostics::disabled());
  // update throws the write's refusal, not endConfig's time-out.
  EXPECT_EQ(thrownError<OrvaneError>([&] { on.update(0, patch); }),
            OrvaneError::deviceRejected(6, 0xFE));
  EXPECT_EQ(fresh->sentCommands().back(), kEnd);
}

TEST_F(VendorSessionTest, ConfigureReturnsTheBodysResult) {
  // configure wraps the body in beginConfig and endConfig and returns the body's value.
  EXPECT_EQ(session.configure([] { return 7; }), 7);
  EXPECT_EQ(keyboard->sentCommands(), (std::vector<std::uint8_t>{kBegin, kEnd}));
  keyboard->clearRecords();
  // A throwing body still gets endConfig, and its exception passes through unchanged.
  EXPECT_THROW(session.configure([]() -> int { throw std::runtime_error("body"); }),
               std::runtime_error);
  EXPECT_EQ(keyboard->sentCommands(), (std::vector<std::uint8_t>{kBegin, kEnd}));
}

TEST_F(VendorSessionTest, CancellationIsObservedBeforeEachChunkButNotByEndConfig) {
  std::stop_source source;
  // The scope makes the source's token the one that the session checks for cancellation.
  TaskContext::StopScope scope(source.get_token());

  // Before anything is sent.
  source.request_stop();
  // Cancellation is seen before the first request, so nothing is sent.
  EXPECT_THROW(session.readConfiguration(3), CancellationError);
  EXPECT_TRUE(keyboard->sentReports().empty());

  // While an update's first write waits for its reply: endConfig still goes
  // out and is answered, the second write is not sent, nothing is read back.
  std::stop_source second;
  // The session makes progress below, so this inner scope's token must replace the outer one,
  // which is already stopped.
  TaskContext::StopScope inner(second.get_token());
  ProfileSettings values = keyboard->profileBlock(1).settings();
  values.effect = 0;
  values.randomColor = true;
  // The hook runs after the write is recorded and before the fake answers it.
  keyboard->setSendHook([&](const Bytes& request) {
    if (request[3] == kWrite) second.request_stop();
  });
  // Effect (65) and random colour (69) need two writes, so there is a second write left to be
  // skipped.
  EXPECT_THROW(
      session.update(1, ProfilePatch(values, {ProfileField::effect, ProfileField::randomColor})),
      CancellationError);
  EXPECT_EQ(keyboard->sentCommands(),
            (std::vector<std::uint8_t>{kRead, kRead, kBegin, kWrite, kEnd}));
  // The fake leaves configuration mode when it handles endConfig, so this shows that endConfig was
  // sent despite the cancellation.
  EXPECT_FALSE(keyboard->inConfigMode());
}

TEST_F(VendorSessionTest, ExchangesAreTracedAsChildrenOfTheirControlSpan) {
  // Every event below must carry the origin set here.
  TaskContext::OriginScope origin(DiagnosticOrigin::profile);
  session.activateProfile(1);
  const auto began = recorder.events(DiagnosticPhase::began);
  std::vector<DiagnosticOperation> operations;
  for (const auto& event : began) operations.push_back(event.operation);
  // beginConfig and endConfig each get a control span with their exchange inside; the write
  // between them is an exchange of its own.
  EXPECT_EQ(operations,
            (std::vector<DiagnosticOperation>{
                DiagnosticOperation::configurationBegin, DiagnosticOperation::vendorExchange,
                DiagnosticOperation::vendorExchange, DiagnosticOperation::configurationEnd,
                DiagnosticOperation::vendorExchange}));
  EXPECT_EQ(began[0].metrics, DiagnosticMetrics{});
  EXPECT_EQ(began[1].metrics, DiagnosticMetrics{.command = 0x01});
  // The beginConfig exchange is a child of the configurationBegin span.
  EXPECT_EQ(began[1].context.parentSpanID, began[0].context.spanID);
  EXPECT_EQ(began[2].metrics, DiagnosticMetrics{.command = 0x06});
  // The write's exchange has no parent span.
  EXPECT_FALSE(began[2].context.parentSpanID);
  EXPECT_EQ(began[4].context.parentSpanID, began[3].context.spanID);
  for (const auto& event : began) EXPECT_EQ(event.context.origin, DiagnosticOrigin::profile);
  // Every span of the successful activation ends as a success.
  for (const auto& event : recorder.events(DiagnosticPhase::finished)) {
    EXPECT_EQ(event.outcome, DiagnosticOutcome::success);
  }

  // A time-out ends the exchange's span as such.
  keyboard->silenceCommand(kRead);
  // The silenced read times out, and its exchange's span ends with a timeout outcome.
  EXPECT_THROW(session.readActiveProfile(), OrvaneError);
  const auto finished = recorder.events(DiagnosticPhase::finished);
  EXPECT_EQ(finished.back().operation, DiagnosticOperation::vendorExchange);
  EXPECT_EQ(finished.back().outcome, DiagnosticOutcome::timeout);
}

TEST_F(VendorSessionTest, UpdateReadsBackInsideAReadBackSpan) {
  ProfileSettings values = keyboard->profileBlock(1).settings();
  values.brightness = 4;
  // A one-field change writes one range and then reads the block back.
  session.update(1, ProfilePatch(values, {ProfileField::brightness}));
  std::vector<DiagnosticOperation> outer;
  for (const auto& event : recorder.events(DiagnosticPhase::began)) {
    if (event.operation != DiagnosticOperation::vendorExchange) outer.push_back(event.operation);
  }
  // The read-back runs inside its own span, after configurationEnd.
  EXPECT_EQ(outer, (std::vector<DiagnosticOperation>{DiagnosticOperation::configurationBegin,
                                                     DiagnosticOperation::configurationEnd,
                                                     DiagnosticOperation::configurationReadBack}));
}

}  // namespace orvane::vendor_session_tests
