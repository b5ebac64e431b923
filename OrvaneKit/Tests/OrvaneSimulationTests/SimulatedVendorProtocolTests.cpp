/*
 * Tests the simulated keyboard's vendor protocol and its 512-byte configuration space. Requests
 * come from vendorRequest with a command, length, offset and, for writes, a marker and payload.
 * Every reply is 64 bytes: the first seven request bytes echoed, a status at byte 7, and data from
 * byte 8. The status is 0x00 for success, the write's marker on a good write, 0xFF when refused
 * and 0xFE on a bad checksum. Refused requests must neither change the space nor raise writeCount.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;
using Scenario = SimulatedKeyboardScenario;

constexpr std::uint8_t kRead = 0x05;
constexpr std::uint8_t kWrite = 0x06;
constexpr std::uint8_t kBattery = 0x1A;
constexpr std::uint8_t kStatus = 0x1D;

// The expected space is all zeros with 0xFF over bytes 192 to 319. Each of the three 64-byte
// profile blocks gets its head bytes at 64p, 0xFF at 64p+25 and four timer bytes at 64p+34. Byte
// 20 is set to 1.
TEST(SimulatedConfigurationSpace, InitialBytes) {
  const Bytes space = SimulatedKeyboardHub::initialConfiguration(KeyboardModel::tarok75());
  ASSERT_EQ(space.size(), 512u);
  Bytes expected(512, 0);
  std::fill(expected.begin() + 192, expected.begin() + 320, 0xFF);
  const Bytes heads[3] = {{0x01, 0x12, 0x04, 0x02, 0x00, 0x00, 0x33, 0xFF, 0x33},
                          {0x01, 0x00, 0x04, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                          {0x00, 0x03, 0x04, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xFF}};
  for (int p = 0; p < 3; ++p) {
    // For example, profile 1 puts its head at 64, 0xFF at 89 and its timers at 98 to 101.
    std::copy(heads[p].begin(), heads[p].end(), expected.begin() + 64 * p);
    expected[64 * p + 25] = 0xFF;
    const Bytes timers{0x2C, 0x01, 0x1E, 0x00};
    std::copy(timers.begin(), timers.end(), expected.begin() + 64 * p + 34);
  }
  expected[20] = 0x01;
  EXPECT_EQ(space, expected);
}

TEST(SimulatedConfigurationSpace, UnknownEffectsAreReplacedByTheModelsFirst) {
  for (const auto& model : KeyboardModel::all()) {
    const Bytes space = SimulatedKeyboardHub::initialConfiguration(model);
    // Looks at up to eight profiles and skips models without lighting effects. The low six bits of
    // each profile's byte 1 must name a known effect. For tarok75 profile 0, 0x12 & 0x3F = 0x12.
    for (int p = 0; p < std::min(model.profileCount, 8); ++p) {
      if (model.lightingEffects.empty()) continue;
      EXPECT_TRUE(model.effect(space[64 * p + 1] & 0x3F)) << model.name << " profile " << p;
    }
  }
}

// Status byte and payload of one request in the default scenario.
TEST(SimulatedVendorProtocol, RepliesOfTheDefaultKeyboard) {
  struct Case {
    std::string name;
    Bytes request;
    std::uint8_t status;
    Bytes payloadStart;
  };
  // 456 + 56 = 512 just fits, while 500 + 56 overruns and is refused with zero data. A length of
  // 57 exceeds the 56 data bytes of a 64-byte reply. The key map command is refused, and a write
  // with marker 0x00 counts as a write without marker.
  const Case cases[] = {
      {"active profile", vendorRequest(kRead, 1, 0), 0x00, {0x01}},
      {"profile 0 head",
       vendorRequest(kRead, 9, 0),
       0x00,
       {0x01, 0x12, 0x04, 0x02, 0x00, 0x00, 0x33, 0xFF, 0x33}},
      {"last 56 bytes", vendorRequest(kRead, 56, 456), 0x00, Bytes(56, 0x00)},
      {"past the space", vendorRequest(kRead, 56, 500), 0xFF, Bytes(56, 0x00)},
      {"longer than one reply", vendorRequest(kRead, 57, 0), 0xFF, Bytes(56, 0x00)},
      {"begin", vendorRequest(0x01, 0, 0), 0x00, {}},
      {"end", vendorRequest(0x02, 0, 0), 0x00, {}},
      {"key map", vendorRequest(0x07, 8, 0), 0xFF, Bytes(8, 0)},
      {"battery", vendorRequest(kBattery, 6, 0), 0x00, {95, 0x01, 0, 0, 0, 0}},
      {"status",
       vendorRequest(kStatus, 56, 0),
       0x00,
       {0xAA, 0x55, 0x00, 0x00, 0x6A, 0x04, 0xE2, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00}},
      {"write without marker", vendorRequest(kWrite, 1, 0, 0x00, {0x02}), 0xFF, {}},
  };
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  for (const auto& c : cases) {
    const Bytes reply = roundTrip(*channel, c.request);
    ASSERT_EQ(reply.size(), 64u) << c.name;
    EXPECT_EQ(slice(reply, 0, 7), slice(c.request, 0, 7)) << c.name;
    EXPECT_EQ(reply[7], c.status) << c.name;
    EXPECT_EQ(slice(reply, 8, c.payloadStart.size()), c.payloadStart) << c.name;
  }
  // Read data must match the hub's actual space. After only reads and refusals, nothing was
  // written and the space is still initial.
  const Bytes last = roundTrip(*channel, vendorRequest(kRead, 56, 456));
  EXPECT_EQ(slice(last, 8, 56), slice(hub->configurationBytes(), 456, 56));
  EXPECT_EQ(hub->writeCount(), 0);
  EXPECT_EQ(hub->configurationBytes(),
            SimulatedKeyboardHub::initialConfiguration(KeyboardModel::tarok75()));
}

TEST(SimulatedVendorProtocol, BatteryAndStatusByScenario) {
  struct Case {
    std::string keyword;
    Bytes battery;  // empty: refused
    int mode;       // 0: refused
    std::uint16_t productID;
  };
  // The second battery byte is 1 when charging. Status data byte 10 is the mode (1 wired, 2
  // wireless or receiver). Data bytes 6 and 7 are the product ID, little-endian: 0x01E2 gives
  // 0xE2, 0x01, as in the default status. "qv30s" and "nbl" refuse both requests.
  const Case cases[] = {
      {"", {95, 0x01}, 1, 0x01E2},
      {"wireless", {15, 0x00}, 2, 0x01E2},
      {"receiver", {64, 0x00}, 2, 0x01E4},
      {"tarok98", {95, 0x01}, 1, 0x01E6},
      {"qv30s", {}, 0, 0x0079},
      {"nbl", {}, 0, 0x0077},
  };
  for (const auto& c : cases) {
    auto hub = makeHub(parseSimulationScenario(c.keyword));
    auto channel = openVendor(*hub);
    const Bytes battery = roundTrip(*channel, vendorRequest(kBattery, 6, 0));
    const Bytes status = roundTrip(*channel, vendorRequest(kStatus, 56, 0));
    if (c.battery.empty()) {
      EXPECT_EQ(battery[7], 0xFF) << c.keyword;
      EXPECT_EQ(status[7], 0xFF) << c.keyword;
      continue;
    }
    EXPECT_EQ(battery[7], 0x00) << c.keyword;
    EXPECT_EQ(slice(battery, 8, 2), c.battery) << c.keyword;
    EXPECT_EQ(status[7], 0x00) << c.keyword;
    EXPECT_EQ(status[8 + 10], c.mode) << c.keyword;
    EXPECT_EQ(status[8 + 6] | (status[8 + 7] << 8), c.productID) << c.keyword;
  }
}

TEST(SimulatedVendorProtocol, WriteChangesTheSpace) {
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  // A good write echoes its marker as the status and counts one write.
  const Bytes reply = roundTrip(*channel, vendorRequest(kWrite, 3, 70, 0x55, {9, 8, 7}));
  EXPECT_EQ(reply[7], 0x55);
  EXPECT_EQ(hub->writeCount(), 1);
  EXPECT_EQ(slice(hub->configurationBytes(), 70, 3), (Bytes{9, 8, 7}));
  const Bytes read = roundTrip(*channel, vendorRequest(kRead, 3, 70));
  EXPECT_EQ(slice(read, 8, 3), (Bytes{9, 8, 7}));
}

// Requests that would read or write outside a buffer are refused and change
// nothing.
TEST(SimulatedVendorProtocol, OutOfBoundsRequestsAreRefused) {
  struct Case {
    std::string name;
    Bytes request;
    std::uint8_t status;
  };
  // The request declares 40 payload bytes, more than vendorRequest builds into it here.
  Bytes shortWrite = vendorRequest(kWrite, 40, 0, 0x55, Bytes(40, 7), 20);
  const Case cases[] = {
      {"write past the space", vendorRequest(kWrite, 20, 500, 0x55, Bytes(20, 7)), 0xFF},
      {"write longer than a payload", vendorRequest(kWrite, 57, 0, 0x55, Bytes(56, 7)), 0xFF},
      {"write past its request", shortWrite, 0xFF},
      {"largest offset", vendorRequest(kRead, 1, 0xFFFF), 0xFF},
      {"bad checksum",
       [] {
         Bytes r = vendorRequest(kWrite, 1, 0, 0x55, {2});
         // Flipping a bit of byte 1, or of byte 2 for the read below, breaks the checksum. Both
         // get 0xFE instead of being carried out.
         r[1] ^= 1;
         return r;
       }(),
       0xFE},
      {"bad checksum on a read",
       [] {
         Bytes r = vendorRequest(kRead, 1, 0);
         r[2] ^= 1;
         return r;
       }(),
       0xFE},
  };
  auto hub = makeHub();
  auto channel = openVendor(*hub);
  for (const auto& c : cases) {
    EXPECT_EQ(roundTrip(*channel, c.request)[7], c.status) << c.name;
  }
  EXPECT_EQ(hub->writeCount(), 0);
  EXPECT_EQ(hub->configurationBytes(),
            SimulatedKeyboardHub::initialConfiguration(KeyboardModel::tarok75()));
}

TEST(SimulatedVendorProtocol, ShortRequestsAreRefused) {
  auto hub = makeHub();
  // Requests cut to 1 to 7 bytes still get a full 64-byte reply that echoes what was sent and
  // refuses with 0xFF. Eight bytes with length 0 are enough to succeed.
  for (std::size_t size = 1; size < 8; ++size) {
    Bytes request = vendorRequest(kRead, 1, 0);
    request.resize(size);
    const Bytes reply = hub->respondToVendorRequest(request);
    ASSERT_EQ(reply.size(), 64u) << size;
    EXPECT_EQ(slice(reply, 0, size), request) << size;
    EXPECT_EQ(reply[7], 0xFF) << size;
  }
  Bytes eight = vendorRequest(kRead, 0, 0);
  eight.resize(8);
  EXPECT_EQ(hub->respondToVendorRequest(eight)[7], 0x00);
}

TEST(SimulatedVendorProtocol, OtherUsagePagesGetNoReply) {
  auto hub = makeHub();
  // Only the vendor usage page 0xFF1C is answered; the generic page 0x0001 gets no reply at all.
  EXPECT_TRUE(hub->respond(vendorRequest(kRead, 1, 0), 0x0001).empty());
  EXPECT_EQ(hub->respond(vendorRequest(kRead, 1, 0), 0xFF1C).size(), 1u);
}

}  // namespace
}  // namespace orvane
