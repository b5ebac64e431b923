/*
 * Tests the decoders for raw device replies: battery status, the device status block and a profile
 * block. Each decoder keeps the whole payload as `raw`, so equality also sees bytes that are not
 * decoded, and each throws `OrvaneError::MalformedReply` with a text naming the problem and
 * length. `malformedText` turns a decode call into that text, and `statusPayload` builds a valid
 * status block around a chosen mode word.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::reply_decoder_tests {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The malformed-reply text that `decode` throws, or "" when it does not throw.
std::string malformedText(const std::function<void()>& decode) {
  const auto error = orvane::testing::thrownError<OrvaneError>(decode);
  if (!error) return "";
  // Any other error case gets a prefixed text, which never equals an expected malformed-reply
  // text.
  auto payload = error->as<OrvaneError::MalformedReply>();
  return payload ? payload->text : "other error: " + std::string(error->what());
}

Bytes statusPayload(std::uint16_t word, std::size_t size = 12) {
  // Filler 0xEE marks bytes the decoder ignores; 12 bytes is the shortest accepted block.
  Bytes bytes(size, 0xEE);
  // Bytes 0xAA then 0x55 form the expected magic 0x55AA read little-endian; vendor, product and
  // mode word follow, also little-endian.
  bytes[0] = 0xAA;
  bytes[1] = 0x55;
  bytes[4] = 0x6A;
  bytes[5] = 0x04;
  bytes[6] = 0xE2;
  bytes[7] = 0x01;
  bytes[10] = static_cast<std::uint8_t>(word);
  bytes[11] = static_cast<std::uint8_t>(word >> 8);
  return bytes;
}

}  // namespace

TEST(BatteryStatus, Decodes) {
  struct Case {
    Bytes payload;
    int percent;
    BatteryStatus::Charging charging;
  };
  // Percent is byte 0 capped at 100 (101 and 255 read as 100); byte 1 maps 0 to not charging, 1
  // and 2 to charging, and others to `other` with the byte.
  const Case cases[] = {
      {{0, 0}, 0, BatteryStatus::Charging::notCharging()},
      {{57, 1}, 57, BatteryStatus::Charging::charging()},
      {{99, 2}, 99, BatteryStatus::Charging::charging()},
      {{100, 0}, 100, BatteryStatus::Charging::notCharging()},
      {{101, 3}, 100, BatteryStatus::Charging::other(3)},
      {{0xFF, 0xFF, 1, 2, 3}, 100, BatteryStatus::Charging::other(0xFF)},
  };
  for (const auto& c : cases) {
    BatteryStatus status = BatteryStatus::decode(c.payload);
    EXPECT_EQ(status.percent, c.percent);
    EXPECT_EQ(status.charging, c.charging);
    EXPECT_EQ(status.raw, c.payload);  // every byte kept
  }
  EXPECT_NE(BatteryStatus::Charging::other(3), BatteryStatus::Charging::other(4));
  // Only a third raw byte differs, yet the statuses are unequal.
  EXPECT_NE(BatteryStatus::decode(Bytes{50, 1, 0}), BatteryStatus::decode(Bytes{50, 1, 1}));
}

TEST(BatteryStatus, ShortPayloads) {
  // Fewer than two bytes fails, and the text gives the length.
  EXPECT_EQ(malformedText([] { BatteryStatus::decode(Bytes{}); }), "battery reply too short (0)");
  EXPECT_EQ(malformedText([] { BatteryStatus::decode(Bytes{50}); }), "battery reply too short (1)");
}

TEST(DeviceStatusBlock, Decodes) {
  using Mode = DeviceStatusBlock::ConnectionMode;
  struct Case {
    std::uint16_t word;
    Mode mode;
  };
  // Mode word 1 is wired; 2 and 7 are wireless with their word; 0, 3 and the two high words are
  // unknown, each keeping its word.
  const Case cases[] = {
      {1, Mode::wired()},
      {2, Mode::wireless(2)},
      {7, Mode::wireless(7)},
      {0, Mode::unknown(0)},
      {3, Mode::unknown(3)},
      {0x0101, Mode::unknown(0x0101)},
      {0xFFFF, Mode::unknown(0xFFFF)},
  };
  for (const auto& c : cases) {
    Bytes payload = statusPayload(c.word);
    DeviceStatusBlock block = DeviceStatusBlock::decode(payload);
    EXPECT_EQ(block.vendorID, 0x046A);
    EXPECT_EQ(block.productID, 0x01E2);
    EXPECT_EQ(block.mode, c.mode) << c.word;
    EXPECT_EQ(block.raw, payload);
  }
  // A 64-byte block decodes too, and all 64 bytes are kept.
  Bytes longer = statusPayload(1, 64);
  EXPECT_EQ(DeviceStatusBlock::decode(longer).raw, longer);
  // The same number in different mode cases compares unequal.
  EXPECT_NE(Mode::wireless(2), Mode::unknown(2));
}

TEST(DeviceStatusBlock, Failures) {
  struct Case {
    Bytes payload;
    std::string text;
  };
  // Swapping the magic bytes makes it read as 0xAA55.
  Bytes swapped = statusPayload(1);
  std::swap(swapped[0], swapped[1]);
  Bytes eleven = statusPayload(1);
  eleven.pop_back();
  Bytes zero = statusPayload(1);
  zero[0] = zero[1] = 0;
  const Case cases[] = {
      {{}, "status block too short (0)"},
      {eleven, "status block too short (11)"},
      {swapped, "status block magic 0xAA55 != 0x55AA"},
      {zero, "status block magic 0x0000 != 0x55AA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(malformedText([&] { DeviceStatusBlock::decode(c.payload); }), c.text);
  }
}

TEST(ProfileConfig, Decodes) {
  // Seventy bytes, each holding its own offset.
  Bytes payload(70);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
  // Only the first 64 bytes are kept; the rest is ignored.
  ProfileConfig cut = ProfileConfig::decode(2, payload);
  EXPECT_EQ(cut.profile, 2);
  EXPECT_TRUE(std::equal(cut.raw.begin(), cut.raw.end(), payload.begin()));
  ProfileConfig exact = ProfileConfig::decode(2, std::span(payload).first(64));
  EXPECT_EQ(exact, cut);
  // The profile index takes part in equality.
  EXPECT_NE(ProfileConfig::decode(1, payload), cut);

  // Sixty-three bytes is one short and fails.
  EXPECT_EQ(malformedText([&] { ProfileConfig::decode(0, std::span(payload).first(63)); }),
            "profile block too short (63)");
  EXPECT_EQ(malformedText([] { ProfileConfig::decode(0, Bytes{}); }),
            "profile block too short (0)");
}

}  // namespace orvane::reply_decoder_tests
