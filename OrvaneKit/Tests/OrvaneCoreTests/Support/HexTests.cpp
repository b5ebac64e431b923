/*
 * Checks both directions of the hex helpers: hexString writes two digits per byte, in lower case
 * unless HexCase::upper is given, and bytesFromHex reads such text back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Support/Hex.hpp"

using namespace orvane;

TEST(Hex, WritesBothCases) {
  std::vector<std::uint8_t> bytes = {0x00, 0x0F, 0xA5, 0xFF, 0x30};
  EXPECT_EQ(hexString(bytes), "000fa5ff30");
  EXPECT_EQ(hexString(bytes, HexCase::upper), "000FA5FF30");
  EXPECT_EQ(hexString({}), "");
}

TEST(Hex, ReadsStrictly) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::uint8_t>> bytes;
  };
  // Only an even count of ASCII hex digits, in either case, is read; an odd count, a prefix, a
  // space, a sign, a NUL or full-width letters give nothing.
  const std::vector<Case> cases = {
      {"", std::vector<std::uint8_t>{}},
      {"000fA5Ff30", std::vector<std::uint8_t>{0x00, 0x0F, 0xA5, 0xFF, 0x30}},
      {"abc", std::nullopt},
      {"0x00", std::nullopt},
      {"00 ff", std::nullopt},
      {"gg", std::nullopt},
      {"+1", std::nullopt},
      {std::string("0\0", 2), std::nullopt},
      {"ＦＦ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesFromHex(c.text), c.bytes) << c.text;
}
