#include "OrvaneCore/Support/PlainText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(PlainTextTest, StripsControlCharacters) {
  struct Case {
    std::string text;
    std::string plain;
  };
  const Case cases[] = {
      {"键盘", "键盘"},
      {"a\x1b[2Jb", "a[2Jb"},
      {"a\nb\r\tc", "abc"},
      {"x\x7fy", "xy"},
      {"c1\xc2\x9b"
       "31m",
       "c131m"},
      {"bad\xff", "bad\xef\xbf\xbd"},
      {"é", "é"},
      // Bidirectional embeddings, overrides and isolates (U+202A-U+202E,
      // U+2066-U+2069) would reorder what follows them on the line.
      {"a\u202Eevil\u202Cb", "aevilb"},
      {"\u202A\u202B\u202D\u2066x\u2067\u2068\u2069", "x"},
      // The line and paragraph separators break a line in many terminals.
      {"one\u2028two\u2029three", "onetwothree"},
      // Their neighbours stay.
      {"\u2027\u202F\u2065\u206A\u2030", "\u2027\u202F\u2065\u206A\u2030"},
      {"\u200E\u2010", "\u200E\u2010"},
  };
  for (const auto& c : cases) EXPECT_EQ(plainText(c.text), c.plain) << c.text;
}

TEST(PlainTextTest, ExcerptsQuoteAtMostTheirLimitOfCharacters) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  struct Case {
    std::string text;
    std::size_t limit;
    std::string excerpt;
  };
  const Case cases[] = {
      {"键盘", 64, "键盘"},
      {std::string(64, 'a'), 64, std::string(64, 'a')},
      {std::string(65, 'a'), 64, std::string(64, 'a') + "…"},
      // Stripped before counting.
      {"a\u202Eb\nc\x1b", 3, "abc"},
      // A user-perceived character is one, however many scalars it has.
      {family + family + family, 2, family + family + "…"},
      {"bad\xff", 8, "bad\xef\xbf\xbd"},
      // A whole mebibyte is never segmented.
      {std::string(1 << 20, 'x'), 64, std::string(64, 'x') + "…"},
      {std::string(1 << 20, '\n') + "x", 64, "…"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainExcerpt(c.text, c.limit), c.excerpt) << c.text.substr(0, 80);
  }
}

}  // namespace
}  // namespace orvane
