#pragma once

// Whole integers read from text: one bounded parser for every decimal and
// hexadecimal number the system reads from a device, a file, a catalog or a
// caller, so that none of them can overflow or accept a stray character.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace orvane {

// Which signs may stand before the digits.
enum class IntegerSign {
  none,         // digits only
  minus,        // an optional "-" (std::from_chars' rule)
  plusOrMinus,  // an optional "+" or "-"
};

// What an integer text looks like besides its digits.
struct IntegerSyntax {
  unsigned radix = 10;  // 2 to 16; above 10 with the letter digits in either case
  IntegerSign sign = IntegerSign::none;
  std::size_t minDigits = 1;
  std::size_t maxDigits = std::numeric_limits<std::size_t>::max();
};

namespace detail {

// The text's sign and digits as a negative flag and a magnitude of at most
// `positiveLimit` (or `negativeLimit` after a minus); none for any other text.
std::optional<std::pair<bool, std::uint64_t>> integerMagnitude(std::string_view text,
                                                               const IntegerSyntax& syntax,
                                                               std::uint64_t positiveLimit,
                                                               std::uint64_t negativeLimit);

}  // namespace detail

// The whole `text` as a T: the sign the syntax allows, then minDigits to
// maxDigits digits of its radix, nothing else (no blanks, no prefix, no
// other byte, so no character outside ASCII). A value outside T's range is
// none, never clamped or wrapped; for an unsigned T a minus is accepted only
// before a zero ("-0" is 0).
template <std::integral T>
requires(!std::same_as<T, bool>) std::optional<T> parseInteger(std::string_view text,
                                                               const IntegerSyntax& syntax = {}) {
  using Unsigned = std::make_unsigned_t<T>;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The magnitude of the minimum: one more than the maximum for a signed T.
  constexpr std::uint64_t kMinMagnitude = std::is_signed_v<T> ? kMax + 1 : 0;
  const auto parsed = detail::integerMagnitude(text, syntax, kMax, kMinMagnitude);
  if (!parsed) return std::nullopt;
  const auto [negative, magnitude] = *parsed;
  // Two's complement: the negation of the magnitude in T's unsigned type.
  const auto bits = static_cast<Unsigned>(magnitude);
  return static_cast<T>(negative ? static_cast<Unsigned>(Unsigned{0} - bits) : bits);
}

}  // namespace orvane
