#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// A command-line integer: an optional "+" or "-", then decimal digits only;
// no blanks, no other base, no overflow. Anything else gives no value (so
// "010" is ten, never eight, and a huge number is refused, never clamped).
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace orvane
