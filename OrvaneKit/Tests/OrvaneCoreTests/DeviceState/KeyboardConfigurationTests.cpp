/*
 * Tests the assembled keyboard configuration and its neighbouring small values.
 * `KeyboardConfiguration::decode` sorts profile blocks stably by index and throws `MalformedReply`
 * when the active index has no block. `replacing` returns a new configuration and leaves the
 * receiver as it was. `VendorSnapshot` combines battery, status and configuration and swaps one
 * part at a time. A small block factory and a `shape` summary of (index, first byte) pairs let
 * each test state order and content compactly.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::keyboard_configuration_tests {

namespace {

// A block of index `profile` whose bytes all hold `fill`.
ProfileConfig block(int profile, std::uint8_t fill = 0) {
  // Every byte holds the same fill value, so the first byte alone tells blocks of one index apart.
  ProfileConfig config;
  config.profile = profile;
  config.raw.fill(fill);
  return config;
}

// Keeps the stored order, so comparing shapes checks sorting and duplicates, not just membership.
std::vector<std::pair<int, std::uint8_t>> shape(const KeyboardConfiguration& configuration) {
  std::vector<std::pair<int, std::uint8_t>> result;
  for (const auto& profile : configuration.profiles)
    result.emplace_back(profile.profile, profile.raw[0]);
  return result;
}

}  // namespace

TEST(KeyboardConfiguration, DecodeSortsStably) {
  // Index 0 appears twice (0xB then 0xD); a stable sort keeps them in input order.
  auto configuration = KeyboardConfiguration::decode(
      1, {block(2, 0xA), block(0, 0xB), block(1, 0xC), block(0, 0xD)});
  EXPECT_EQ(configuration.activeProfile, 1);
  EXPECT_EQ(shape(configuration),
            (std::vector<std::pair<int, std::uint8_t>>{{0, 0xB}, {0, 0xD}, {1, 0xC}, {2, 0xA}}));
  // Lookups take the first block of an index.
  EXPECT_EQ(configuration.profile(0), block(0, 0xB));
  // An index with no block gives nullopt rather than throwing.
  EXPECT_EQ(configuration.profile(5), std::nullopt);
  // The active block is the first block whose index equals activeProfile, here the one filled with
  // 0xC.
  EXPECT_EQ(configuration.activeProfileConfig(), block(1, 0xC));
}

TEST(KeyboardConfiguration, DecodeFailsWithoutTheActiveBlock) {
  struct Case {
    int active;
    std::vector<ProfileConfig> blocks;
    std::string text;
  };
  // The text names the missing index, including for an empty list and a negative index.
  const Case cases[] = {
      {2, {block(0), block(1)}, "配置空间缺少当前配置档 2 的数据"},
      {0, {}, "配置空间缺少当前配置档 0 的数据"},
      {-1, {block(0)}, "配置空间缺少当前配置档 -1 的数据"},
  };
  for (const auto& c : cases) {
    try {
      KeyboardConfiguration::decode(c.active, c.blocks);
      // Reached only when decode returned without throwing.
      ADD_FAILURE() << c.active;
    } catch (const OrvaneError& error) {
      // ASSERT here ends the whole test on the first wrong error kind, not only this case.
      ASSERT_TRUE(error.is<OrvaneError::MalformedReply>());
      EXPECT_EQ(error.as<OrvaneError::MalformedReply>()->text, c.text);
    }
  }
}

TEST(KeyboardConfiguration, Replacing) {
  // Index 2 is doubled, to show how replacing treats duplicates.
  auto configuration = KeyboardConfiguration::decode(0, {block(0, 1), block(2, 2), block(2, 3)});
  // A new index is added in index order.
  EXPECT_EQ(shape(configuration.replacing(block(1, 9))),
            (std::vector<std::pair<int, std::uint8_t>>{{0, 1}, {1, 9}, {2, 2}, {2, 3}}));
  // Both blocks of a doubled index give way to the one new block.
  EXPECT_EQ(shape(configuration.replacing(block(2, 9))),
            (std::vector<std::pair<int, std::uint8_t>>{{0, 1}, {2, 9}}));
  // The active block itself can be replaced.
  auto replaced = configuration.replacing(block(0, 7));
  // Replacing a block keeps the active index unchanged.
  EXPECT_EQ(replaced.activeProfile, 0);
  EXPECT_EQ(replaced.activeProfileConfig(), block(0, 7));
  // The receiver is unchanged.
  EXPECT_EQ(shape(configuration),
            (std::vector<std::pair<int, std::uint8_t>>{{0, 1}, {2, 2}, {2, 3}}));
}

TEST(KeyboardConfiguration, HandBuiltWithoutActiveBlockIsAProgrammingError) {
  // Brace construction skips decode's check, so this configuration lacks its active block.
  KeyboardConfiguration broken{3, {block(0)}};
  // The failure here is a logic_error, not the MalformedReply that decode throws for the same gap.
  EXPECT_THROW((void)broken.activeProfileConfig(), std::logic_error);
  // Replacing stays total.
  EXPECT_EQ(broken.replacing(block(1)).profiles.size(), 2u);
}

TEST(VendorSnapshot, ConstructionAndReplacing) {
  // Two bytes: 80 percent and charging state 0.
  std::vector<std::uint8_t> reply{80, 0};
  auto battery = BatteryStatus::decode(reply);
  // The configuration's active profile becomes the given block's index, 2.
  auto snapshot = VendorSnapshot::fromProfile(battery, std::nullopt, block(2, 5));
  EXPECT_EQ(snapshot.configuration.activeProfile, 2);
  EXPECT_EQ(snapshot.activeProfileConfig(), block(2, 5));

  // A third byte changes only the raw reply, not the decoded percent or charging state.
  reply.push_back(1);
  auto other = snapshot.replacing(BatteryStatus::decode(reply));
  // Only the raw bytes differ: still not equal.
  EXPECT_EQ(other.battery->percent, snapshot.battery->percent);
  // Snapshots compare the battery's raw bytes, so a raw-only change still makes them unequal.
  EXPECT_NE(other, snapshot);
  EXPECT_EQ(other.configuration, snapshot.configuration);

  auto configuration = KeyboardConfiguration::decode(0, {block(0), block(1)});
  // Swapping the configuration keeps the battery and status parts as they were.
  auto moved = snapshot.replacing(configuration);
  EXPECT_EQ(moved.configuration, configuration);
  EXPECT_EQ(moved.battery, snapshot.battery);
  EXPECT_EQ(moved.status, snapshot.status);
}

TEST(SmallDeviceValues, Equality) {
  EXPECT_EQ((DeviceFirmwareStatus{0x117, 0xDEADBEEF}), (DeviceFirmwareStatus{0x117, 0xDEADBEEF}));
  EXPECT_NE((DeviceFirmwareStatus{0x117, 1}), (DeviceFirmwareStatus{0x117, 2}));
  // Events differ when either the pressed flag or the third field differs.
  KeyEvent down{HIDUsage::keyboard(4), true, 100};
  EXPECT_NE(down, (KeyEvent{HIDUsage::keyboard(4), false, 100}));
  EXPECT_NE(down, (KeyEvent{HIDUsage::keyboard(4), true, 101}));
  // Each monitoring status converts to its own lower-case name.
  EXPECT_EQ(toString(InputMonitoringStatus::granted), "granted");
  EXPECT_EQ(toString(InputMonitoringStatus::denied), "denied");
  EXPECT_EQ(toString(InputMonitoringStatus::undetermined), "undetermined");
}

}  // namespace orvane::keyboard_configuration_tests
