#pragma once

#include <string_view>

namespace orvane::AccessibilityText {

// The value a chosen tile, swatch or segment announces; unchosen ones announce
// nothing.
inline constexpr std::string_view selected = "已选中";

constexpr std::string_view selectedValue(bool isSelected) {
  return isSelected ? selected : std::string_view{};
}

}  // namespace orvane::AccessibilityText
