/*
 * Tests FirmwareVersion parsing from hexadecimal text, its dotted description, and its ordering
 * and hashing. fromHexCode accepts one optional sign, leading zeros, and surrounding spaces and
 * tabs, including the Unicode spaces marked below. It rejects line breaks, a 0x prefix, inner
 * spaces, non-ASCII digits and any value above 0xFFFF or below zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"

using namespace orvane;

TEST(FirmwareVersion, ParsesHexCodes) {
  struct Case {
    std::string text;
    std::optional<std::uint16_t> code;
  };
  // Minus zero parses as 0 while -1 is rejected; ten digits with leading zeros still parse,
  // because only the value must fit in 16 bits.
  const Case cases[] = {
      {"0117", 0x0117},
      {" 0117\t", 0x0117},
      {"\t\t 0117  ", 0x0117},
      {"\xC2\xA0"
       "0117\xE3\x80\x80",
       0x0117},  // no-break and ideographic space
      {"ffff", 0xFFFF},
      {"FFFF", 0xFFFF},
      {"+0A", 0x000A},
      {"-0", 0},
      {"-000", 0},
      {"0000000117", 0x0117},
      {"0", 0},
      {"0117\n", {}},
      {"\n0117", {}},
      {"0117\r", {}},
      {"0x0117", {}},
      {"10000", {}},
      {"FFFFFFFFFFFFFFFFFFFF", {}},
      {"-1", {}},
      {"", {}},
      {"   ", {}},
      {"\t", {}},
      {"+", {}},
      {"-", {}},
      {"+-1", {}},
      {"01 17", {}},
      {"011G", {}},
      {"\xEF\xBC\x91", {}},  // full-width digit one
  };
  for (const auto& c : cases) {
    auto version = FirmwareVersion::fromHexCode(c.text);
    if (c.code) {
      ASSERT_TRUE(version) << c.text;
      EXPECT_EQ(version->code, *c.code) << c.text;
    } else {
      EXPECT_FALSE(version) << c.text;
    }
  }
}

TEST(FirmwareVersion, DescriptionAndOrdering) {
  // description prints each of the four hex nibbles, high first, as one uppercase digit, with dots
  // between them.
  EXPECT_EQ(FirmwareVersion{0x0117}.description(), "0.1.1.7");
  EXPECT_EQ(FirmwareVersion{0x1A2F}.description(), "1.A.2.F");
  EXPECT_EQ(FirmwareVersion{0}.description(), "0.0.0.0");
  EXPECT_EQ(FirmwareVersion{0xFFFF}.description(), "F.F.F.F");

  // Ordering follows the numeric code, so 0x0117 sorts before 0x0120.
  EXPECT_LT(FirmwareVersion{0x0117}, FirmwareVersion{0x0120});
  EXPECT_GT(FirmwareVersion{0x0117}, FirmwareVersion{0x0109});
  std::vector<FirmwareVersion> versions{{0x0120}, {0x00FF}, {0x0109}, {0x0117}};
  std::sort(versions.begin(), versions.end());
  EXPECT_EQ(versions, (std::vector<FirmwareVersion>{{0x00FF}, {0x0109}, {0x0117}, {0x0120}}));
  // FirmwareVersion is hashable, and the duplicate {1} collapses, leaving two entries.
  std::unordered_set<FirmwareVersion> set{{1}, {2}, {1}};
  EXPECT_EQ(set.size(), 2u);
}
