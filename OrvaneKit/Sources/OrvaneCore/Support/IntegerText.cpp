/*
 * Splits an integer text into a negative flag and a magnitude for parseInteger. The sign is taken
 * off first, then the digit count is checked, then each digit is folded in with an overflow test
 * against the limit for that sign.
 */
#include "OrvaneCore/Support/IntegerText.hpp"

#include "OrvaneCore/Support/Hex.hpp"

namespace orvane::detail {

std::optional<std::pair<bool, std::uint64_t>> integerMagnitude(std::string_view text,
                                                               const IntegerSyntax& syntax,
                                                               std::uint64_t positiveLimit,
                                                               std::uint64_t negativeLimit) {
  bool negative = false;
  if (!text.empty() && syntax.sign != IntegerSign::none) {
    const bool minus = text.front() == '-';
    // A "+" is taken off only under plusOrMinus; under IntegerSign::minus it stays and then fails
    // as a non-digit.
    const bool plus = text.front() == '+' && syntax.sign == IntegerSign::plusOrMinus;
    if (minus || plus) {
      negative = minus;
      text.remove_prefix(1);
    }
  }
  // The empty test runs after the sign is removed, so a lone "-" is refused even when minDigits is
  // 0.
  if (text.size() < syntax.minDigits || text.size() > syntax.maxDigits || text.empty()) {
    return std::nullopt;
  }
  const std::uint64_t limit = negative ? negativeLimit : positiveLimit;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    const auto digit = hexDigitValue(c);
    if (!digit || *digit >= syntax.radix) return std::nullopt;
    // Checked before every step: never wraps, whatever the length.
    if (*digit > limit || magnitude > (limit - *digit) / syntax.radix) return std::nullopt;
    magnitude = magnitude * syntax.radix + *digit;
  }
  return std::pair{negative, magnitude};
}

}  // namespace orvane::detail
