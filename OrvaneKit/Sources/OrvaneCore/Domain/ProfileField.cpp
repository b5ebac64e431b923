/*
 * Maps profile fields to and from their case-name strings.
 */
#include "OrvaneCore/Domain/ProfileField.hpp"

namespace orvane {

std::string_view toString(ProfileField field) {
  switch (field) {
    case ProfileField::effect:
      return "effect";
    case ProfileField::brightness:
      return "brightness";
    case ProfileField::speed:
      return "speed";
    case ProfileField::randomColor:
      return "randomColor";
    case ProfileField::color:
      return "color";
    case ProfileField::sleepSeconds:
      return "sleepSeconds";
    case ProfileField::deepSleepMinutes:
      return "deepSleepMinutes";
  }
  // Reached only for a value outside the named enumerators.
  return "effect";
}

std::optional<ProfileField> profileFieldFromString(std::string_view text) {
  // A linear search through toString, so the two functions cannot disagree. Any text that is not
  // an exact match gives nullopt.
  for (ProfileField field : kAllProfileFields) {
    if (toString(field) == text) return field;
  }
  return std::nullopt;
}

}  // namespace orvane
