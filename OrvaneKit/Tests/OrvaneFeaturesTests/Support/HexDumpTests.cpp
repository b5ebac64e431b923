/*
 * Table-driven tests of hexDump. Each row starts with a hex offset of at least four digits and two
 * spaces, followed by space-separated upper-case byte pairs. Rows are joined by newlines with no
 * trailing newline, and a row width of zero or less gives an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "OrvaneFeatures/Support/HexDump.hpp"

namespace orvane {
namespace {

// Bytes 0, 1, 2, … so each pair printed equals its index; uint8_t wraps after 255.
std::vector<std::uint8_t> counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

struct HexDumpCase {
  std::size_t count;
  int bytesPerRow;
  const char* expected;
};

TEST(HexDump, RowsOfOffsetAndPairs) {
  const HexDumpCase cases[] = {
      {0, 16, ""},
      {16, 16, "0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
      {17, 16, "0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n0010  10"},
      {20, 16, "0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n0010  10 11 12 13"},
      {3, 2, "0000  00 01\n0002  02"},
      {5, 0, ""},
      {5, -4, ""},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(hexDump(counting(item.count), item.bytesPerRow), item.expected)
        << item.count << " bytes, " << item.bytesPerRow << " per row";
  }
}

TEST(HexDump, OffsetsBeyondFourDigitsPrintWider) {
  // With 0x10001 bytes and 0x10000 per row, the second row starts at offset 0x10000, which needs
  // five hex digits.
  const auto text = hexDump(counting(0x10001), 0x10000);
  EXPECT_NE(text.find("\n10000  00"), std::string::npos);
}

}  // namespace
}  // namespace orvane
