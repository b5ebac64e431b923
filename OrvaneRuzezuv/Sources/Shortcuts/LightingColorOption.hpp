#pragma once

#include <optional>
#include <string>

#include "Shortcuts/OptionTable.hpp"

namespace orvane {

// The colour an action sets: the random colour, one of ten fixed colours, or
// a colour the user types (custom). Raw values are the case names
// ("random", "skyBlue", "custom").
enum class LightingColorOption {
  random,
  red,
  orange,
  yellow,
  green,
  skyBlue,
  blue,
  purple,
  magenta,
  pink,
  white,
  custom,
};

template <>
const OptionTable<LightingColorOption>& optionTable<LightingColorOption>();

// Six upper-case hexadecimal digits without "#" for a fixed colour; none for
// random and custom.
std::optional<std::string> value(LightingColorOption option);

}  // namespace orvane
