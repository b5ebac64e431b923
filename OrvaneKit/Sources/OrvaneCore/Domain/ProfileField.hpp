#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace orvane {

// One editable setting of a profile. The declaration order is the order in
// which fields are listed and compared everywhere.
enum class ProfileField {
  effect,
  brightness,
  speed,
  randomColor,
  color,
  sleepSeconds,
  deepSleepMinutes
};

inline constexpr std::array<ProfileField, 7> kAllProfileFields{
    ProfileField::effect,          ProfileField::brightness, ProfileField::speed,
    ProfileField::randomColor,     ProfileField::color,      ProfileField::sleepSeconds,
    ProfileField::deepSleepMinutes};

// The set of fields a change touches; iterates in declaration order.
using ProfileFieldSet = std::set<ProfileField>;

// The case name: "effect", "brightness", ... "deepSleepMinutes".
std::string_view toString(ProfileField field);

// Exact, case-sensitive inverse of toString.
std::optional<ProfileField> profileFieldFromString(std::string_view text);

}  // namespace orvane

template <>
struct std::hash<orvane::ProfileField> {
  std::size_t operator()(orvane::ProfileField field) const noexcept {
    return std::hash<std::string_view>{}(orvane::toString(field));
  }
};
