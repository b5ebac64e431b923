/*
 * Converts option stability to and from its text, and answers lookups over an option's values: its
 * stock value, a value by id and the bytes its edits change.
 */
#include "OrvaneCore/CustomFirmware/CustomizationOption.hpp"

namespace orvane {

std::string_view toString(OptionStability stability) noexcept {
  switch (stability) {
    case OptionStability::verified:
      return "verified";
    case OptionStability::experimental:
      return "experimental";
  }
  // An enum value outside the two cases falls out of the switch and reads as experimental.
  return "experimental";
}

// Matching is exact and case-sensitive; any other text gives nullopt.
std::optional<OptionStability> parseOptionStability(std::string_view text) noexcept {
  if (text == "verified") return OptionStability::verified;
  if (text == "experimental") return OptionStability::experimental;
  return std::nullopt;
}

std::int64_t OptionValue::changedByteCount() const noexcept {
  std::int64_t count = 0;
  for (const auto& edit : edits) count += edit.changedByteCount();
  return count;
}

// The first value marked stock wins; with none marked the first value stands in, and with no
// values a shared default value is returned, so the reference is always usable.
const OptionValue& CustomizationOption::stockValue() const noexcept {
  for (const auto& candidate : values) {
    if (candidate.isStock) return candidate;
  }
  if (!values.empty()) return values.front();
  static const OptionValue empty{};
  return empty;
}

// The first value with a matching id is returned, so a duplicate id is never found; null means no
// match.
const OptionValue* CustomizationOption::value(std::string_view id) const noexcept {
  for (const auto& candidate : values) {
    if (candidate.id == id) return &candidate;
  }
  return nullptr;
}

}  // namespace orvane
