/*
 * Checks SimulatedKeyUsages::forLinuxKeyCode, which maps a Linux input key code to the HID
 * keyboard usage of the same key, or to nothing for a key it does not forward. The table
 * spot-checks letters, digits, function, navigation and modifier keys, plus codes with no usage.
 * The second test scans every code below 256 and counts the codes that map and the distinct usages
 * they give.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>

#include "Shell/SimulatedKeyUsages.hpp"

namespace orvane {
namespace {

TEST(SimulatedKeyUsages, MapsLinuxKeyCodesToTheUsagesOfTheSameKeys) {
  // Codes and usages do not run in step: F11 and F12 jump from code 68 to 87 yet take the usages
  // right after F10, and codes 183 and 99 both give 0x46.
  const struct {
    const char* key;
    std::uint32_t code;
    std::optional<std::uint16_t> usage;
  } cases[] = {
      {"A", 30, 0x04},
      {"Z", 44, 0x1D},
      {"M", 50, 0x10},
      {"1", 2, 0x1E},
      {"0", 11, 0x27},
      {"Return", 28, 0x28},
      {"Escape", 1, 0x29},
      {"Backspace", 14, 0x2A},
      {"Tab", 15, 0x2B},
      {"Space", 57, 0x2C},
      {"Grave", 41, 0x35},
      {"Caps Lock", 58, 0x39},
      {"F1", 59, 0x3A},
      {"F10", 68, 0x43},
      {"F11", 87, 0x44},
      {"F12", 88, 0x45},
      {"F13", 183, 0x46},
      {"Print", 99, 0x46},
      {"Page Up", 104, 0x4B},
      {"Delete", 111, 0x4C},
      {"Page Down", 109, 0x4E},
      {"Right", 106, 0x4F},
      {"Up", 103, 0x52},
      {"left Control", 29, 0xE0},
      {"left Shift", 42, 0xE1},
      {"left Alt", 56, 0xE2},
      {"left Super", 125, 0xE3},
      {"right Control", 97, 0xE4},
      {"right Shift", 54, 0xE5},
      {"right Alt", 100, 0xE6},
      {"right Super", 126, 0xE7},
      // Not forwarded: Home, End, Insert, the keypad, F14, Num Lock, none.
      {"Home", 102, std::nullopt},
      {"End", 107, std::nullopt},
      {"Insert", 110, std::nullopt},
      {"keypad 1", 79, std::nullopt},
      {"keypad Enter", 96, std::nullopt},
      {"F14", 184, std::nullopt},
      {"Num Lock", 69, std::nullopt},
      {"none", 0, std::nullopt},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.key);
    const auto usage = SimulatedKeyUsages::forLinuxKeyCode(item.code);
    // A case with a usage must map to exactly that usage; one without must give nullopt, not some
    // other usage.
    if (item.usage) {
      ASSERT_TRUE(usage.has_value());
      EXPECT_EQ(*usage, HIDUsage::keyboard(*item.usage));
    } else {
      EXPECT_EQ(usage, std::nullopt);
    }
  }
}

TEST(SimulatedKeyUsages, ForwardsEightyOneKeysEachOnce) {
  std::set<std::uint32_t> codes;
  std::set<std::uint16_t> usages;
  // The scan only sees codes below 256, so count() matches codes.size() only if no forwarded code
  // lies at 256 or above.
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (const auto usage = SimulatedKeyUsages::forLinuxKeyCode(code)) {
      codes.insert(code);
      // Usages are gathered apart from codes because two codes share one usage.
      usages.insert(usage->usage);
    }
  }
  EXPECT_EQ(static_cast<int>(codes.size()), SimulatedKeyUsages::count());
  // Both Print Screen keys share one usage.
  EXPECT_EQ(usages.size(), 81u);
}

}  // namespace
}  // namespace orvane
