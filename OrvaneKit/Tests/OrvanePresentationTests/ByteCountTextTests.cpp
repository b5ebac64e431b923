/*
 * Checks byteCountText. Values under a thousand stay whole bytes, and larger ones are divided by
 * powers of a thousand and shown with two decimals. A value moves to the next unit when rounding
 * would reach a thousand, so 999,995 becomes 1.00 of the next unit. The sign is kept, and int64
 * max reaches the largest unit as 9.22.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "OrvanePresentation/ByteCountText.hpp"

namespace orvane {
namespace {

TEST(ByteCountText, SizesAreWrittenInChineseUnitsOfAThousand) {
  const struct {
    std::int64_t bytes;
    std::string text;
  } cases[] = {
      {0, "0 字节"},
      {361, "361 字节"},
      {999, "999 字节"},
      {1'000, "1.00 千字节"},
      {3'290, "3.29 千字节"},
      {12'345, "12.35 千字节"},
      {999'994, "999.99 千字节"},
      // Two decimals would make it a thousand: the next unit.
      {999'995, "1.00 兆字节"},
      {1'234'567, "1.23 兆字节"},
      {33'554'432, "33.55 兆字节"},
      {5'000'000'000, "5.00 吉字节"},
      {std::numeric_limits<std::int64_t>::max(), "9.22 艾字节"},
      {-12'345, "-12.35 千字节"},
  };
  for (const auto& c : cases) EXPECT_EQ(byteCountText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace orvane
