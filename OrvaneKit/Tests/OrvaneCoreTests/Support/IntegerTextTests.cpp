/*
 * Checks parseInteger<T> against tables of texts, each read with one IntegerSyntax that sets the
 * radix, the signs allowed and the digit counts. A value comes back only when the whole text is
 * ASCII digits of that radix, led by at most one allowed sign, and fits T; anything else gives
 * nothing rather than a partial or wrapped value.
 */
#include "OrvaneCore/Support/IntegerText.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// kDecimal keeps every default, which the cases show to be radix 10 with no sign; each of the
// other syntaxes changes one to three fields from it.
constexpr IntegerSyntax kDecimal{};
constexpr IntegerSyntax kSigned{.sign = IntegerSign::plusOrMinus};
constexpr IntegerSyntax kMinusOnly{.sign = IntegerSign::minus};
constexpr IntegerSyntax kHex{.radix = 16};
constexpr IntegerSyntax kSignedHex{.radix = 16, .sign = IntegerSign::plusOrMinus};
constexpr IntegerSyntax kFourHexDigits{.radix = 16, .minDigits = 4, .maxDigits = 4};
constexpr IntegerSyntax kUpToThreeDigits{.maxDigits = 3};

// One text read as T with one syntax.
template <class T>
struct Case {
  std::string text;
  IntegerSyntax syntax;
  std::optional<T> expected;
};

// Runs every case and prints the text and radix on a mismatch; an empty expected value means the
// parse must refuse the text.
template <class T>
void check(const std::vector<Case<T>>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger<T>(c.text, c.syntax), c.expected)
        << '"' << c.text << "\" radix " << c.syntax.radix;
  }
}

}  // namespace

TEST(IntegerText, TakesTheWholeTextAndNothingElse) {
  check<std::uint64_t>({
      {"0", kDecimal, 0},
      {"0042", kDecimal, 42},
      {"", kDecimal, std::nullopt},
      {" 1", kDecimal, std::nullopt},
      {"1 ", kDecimal, std::nullopt},
      {"1\n", kDecimal, std::nullopt},
      {"1.0", kDecimal, std::nullopt},
      {"1e3", kDecimal, std::nullopt},
      {"0x10", kDecimal, std::nullopt},
      {"0x10", kHex, std::nullopt},
      {"a", kDecimal, std::nullopt},
      {"٣", kDecimal, std::nullopt},  // a digit, but not an ASCII one
      {"１", kDecimal, std::nullopt},
      {std::string("1\0", 2), kDecimal, std::nullopt},
      {"aF09", kHex, 0xAF09},
      {"g", kHex, std::nullopt},
  });
}

// A sign the syntax allows must be followed directly by a digit, so a lone sign, two signs or a
// space after the sign are refused.
TEST(IntegerText, SignsAreTakenOnlyWhereTheSyntaxAllowsThem) {
  check<std::int64_t>({
      {"+5", kDecimal, std::nullopt},
      {"-5", kDecimal, std::nullopt},
      {"+5", kSigned, 5},
      {"-5", kSigned, -5},
      {"-0", kSigned, 0},
      {"-", kSigned, std::nullopt},
      {"+", kSigned, std::nullopt},
      {"--5", kSigned, std::nullopt},
      {"+-5", kSigned, std::nullopt},
      {"- 5", kSigned, std::nullopt},
      // std::from_chars' rule: a minus, never a plus.
      {"-5", kMinusOnly, -5},
      {"+5", kMinusOnly, std::nullopt},
      {"-1f", kSignedHex, -31},
  });
  // An unsigned type takes a minus only before a zero.
  check<std::uint16_t>({
      {"-0", kSignedHex, 0},
      {"-000", kSignedHex, 0},
      {"+1A", kSignedHex, 0x1A},
      {"-1", kSignedHex, std::nullopt},
  });
}

TEST(IntegerText, ValuesOutsideTheTypeAreRefusedNeverWrapped) {
  check<std::uint64_t>({
      {"18446744073709551615", kDecimal, UINT64_MAX},
      {"18446744073709551616", kDecimal, std::nullopt},
      {"99999999999999999999999999", kDecimal, std::nullopt},
      {"FFFFFFFFFFFFFFFF", kHex, UINT64_MAX},
      {"10000000000000000", kHex, std::nullopt},
  });
  // The signed range is asymmetric: a minus before 8000000000000000 hex reaches INT64_MIN, while
  // the same digits without the minus exceed INT64_MAX.
  check<std::int64_t>({
      {"9223372036854775807", kSigned, INT64_MAX},
      {"9223372036854775808", kSigned, std::nullopt},
      {"-9223372036854775808", kSigned, INT64_MIN},
      {"-9223372036854775809", kSigned, std::nullopt},
      {"-8000000000000000", kSignedHex, INT64_MIN},
      {"8000000000000000", kSignedHex, std::nullopt},
  });
  check<std::uint16_t>({
      {"FFFF", kSignedHex, 0xFFFF},
      {"0000000000ffff", kSignedHex, 0xFFFF},  // leading zeros never overflow
      {"10000", kSignedHex, std::nullopt},
  });
  // For uint8_t, 256 is one past the maximum, and 2550 shows that a longer text is refused rather
  // than cut short after its first digits.
  check<std::uint8_t>({
      {"255", kDecimal, 255},
      {"256", kDecimal, std::nullopt},
      {"2550", kDecimal, std::nullopt},
  });
  // The bound follows T: with the same kMinusOnly syntax, int accepts 2147483647 and refuses one
  // more.
  check<int>({
      {"2147483647", kMinusOnly, 2147483647},
      {"-2147483648", kMinusOnly, -2147483647 - 1},
      {"2147483648", kMinusOnly, std::nullopt},
  });
}

// With four as both minimum and maximum, three or five digits fail while 046a passes, its leading
// zero counting as a digit.
TEST(IntegerText, DigitCountsAreBounded) {
  check<std::uint32_t>({
      {"046a", kFourHexDigits, 0x046A},
      {"46a", kFourHexDigits, std::nullopt},
      {"0046a", kFourHexDigits, std::nullopt},
      {"", kFourHexDigits, std::nullopt},
      {"999", kUpToThreeDigits, 999},
      {"7", kUpToThreeDigits, 7},
      {"1000", kUpToThreeDigits, std::nullopt},
      {"", kUpToThreeDigits, std::nullopt},
  });
  // The sign does not count as a digit.
  check<std::int64_t>({
      {"-999", {.sign = IntegerSign::minus, .maxDigits = 3}, -999},
  });
}
