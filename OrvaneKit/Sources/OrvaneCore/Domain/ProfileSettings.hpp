#pragma once

#include <cstdint>
#include <variant>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A closed range of integers, lowerBound...upperBound.
struct ClosedIntRange {
  std::int64_t lowerBound = 0;
  std::int64_t upperBound = 0;

  constexpr bool contains(std::int64_t value) const {
    return value >= lowerBound && value <= upperBound;
  }
  constexpr std::int64_t clamp(std::int64_t value) const {
    return value < lowerBound ? lowerBound : (value > upperBound ? upperBound : value);
  }

  friend constexpr bool operator==(const ClosedIntRange&, const ClosedIntRange&) = default;
};

// The value of one profile field: the effect code as uint8_t; brightness,
// speed and the two timers as int64_t; randomColor as bool; color as LEDColor.
using ProfileFieldValue = std::variant<std::uint8_t, std::int64_t, bool, LEDColor>;

// The editable view of one profile. Construction stores values unchanged;
// only clamped() (and the patch operations that call it) forces the ranges,
// so that a value read from a keyboard or a file is shown as it is.
struct ProfileSettings {
  std::uint8_t effect = 0;            // lighting effect code; no range enforced here
  std::int64_t brightness = 0;        // 0 (off) to 4
  std::int64_t speed = 0;             // 0 (slowest) to 4
  bool randomColor = false;           // random colours instead of `color`
  LEDColor color;                     // the fixed colour
  std::int64_t sleepSeconds = 0;      // 0 (never) or 30-300
  std::int64_t deepSleepMinutes = 0;  // 0 (never) or 15-300

  static constexpr ClosedIntRange brightnessRange{0, 4};
  static constexpr ClosedIntRange speedRange{0, 4};
  // For both timers 0 ("never") is allowed besides the range.
  static constexpr ClosedIntRange sleepSecondsRange{30, 300};
  static constexpr ClosedIntRange deepSleepMinutesRange{15, 300};

  // Brightness and speed into 0-4; each timer stays 0 when it is exactly 0 and
  // is otherwise limited to its range. Effect and colours are unchanged.
  ProfileSettings clamped() const;

  // The fields whose values differ between the receiver and `other` (colour
  // compared in full, also when random colour is on).
  ProfileFieldSet changedFields(const ProfileSettings& other) const;

  ProfileFieldValue value(ProfileField field) const;

  // Sets `field` of the receiver to `other`'s value of that field.
  void assign(ProfileField field, const ProfileSettings& other);

  friend bool operator==(const ProfileSettings&, const ProfileSettings&) = default;
};

// Reading is strict: all seven keys required, values taken as they are (not
// clamped).
void to_json(Json& json, const ProfileSettings& value);
void from_json(const Json& json, ProfileSettings& value);

}  // namespace orvane
