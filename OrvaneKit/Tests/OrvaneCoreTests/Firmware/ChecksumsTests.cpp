/*
 * Checks the firmware checksums against fixed inputs: a 32-bit CRC that equals the standard CRC-32
 * with its bits inverted, a 16-bit CRC, and a plain byte sum. Another test checks that the CRC-32
 * can be taken over a subrange of a buffer.
 */
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "Support/AsciiBytes.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace orvane;
using orvane::testing::asciiBytes;

TEST(Checksums, KnownVectors) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::uint32_t crc32;
    std::uint16_t crc16;
    std::int64_t sum;
  };
  // Empty input gives the initial registers unchanged, 0xFFFFFFFF and 0xFFFF, and a sum of 0. The
  // sum of "123456789" is 49 + 50 + ... + 57 = 477, and 1000 bytes of 0xFF sum to 255000.
  const std::vector<Case> cases = {
      {asciiBytes("123456789"), 0x340BC6D9, 0x4B37, 477},
      {{}, 0xFFFFFFFF, 0xFFFF, 0},
      {asciiBytes("abc"), 0xCADBBE3D, 0x5749, 294},
      // The standard CRC-32 of this text is 0x414FA339; JAMCRC is its inverse.
      {asciiBytes("The quick brown fox jumps over the lazy dog"), ~0x414FA339u, 0xA89C, 4057},
      {std::vector<std::uint8_t>(1000, 0xFF), 0x1FACCDCF, 0x62AB, 255000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Checksums::crc32(c.input), c.crc32);
    EXPECT_EQ(Checksums::crc16(c.input), c.crc16);
    EXPECT_EQ(Checksums::sum(c.input), c.sum);
  }
}

TEST(Checksums, Crc32OverARange) {
  auto text = asciiBytes("xx123456789yy");
  // The nine bytes after "xx" are "123456789", so the span must give the same CRC as the first
  // vector.
  EXPECT_EQ(Checksums::crc32(std::span(text).subspan(2, 9)), 0x340BC6D9u);
}
