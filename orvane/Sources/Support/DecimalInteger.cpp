/*
 * Accepts a leading "+" or "-" and hands the rest to the core 64-bit parseInteger.
 */
#include "Support/DecimalInteger.hpp"

#include "OrvaneCore/Support/IntegerText.hpp"

namespace orvane {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
  return parseInteger<std::int64_t>(text, {.sign = IntegerSign::plusOrMinus});
}

}  // namespace orvane
