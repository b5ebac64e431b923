/*
 * Holds the editable settings of one profile and the operations on them. clamped() forces
 * brightness, speed and the two timers into their ranges. value() and assign() reach one field by
 * its ProfileField tag, and changedFields() builds on value() to list the fields that differ. The
 * JSON pair writes and strictly reads the same seven keys, without clamping.
 */
#include "OrvaneCore/Domain/ProfileSettings.hpp"

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// Keeps 0, the "never" value, and clamps anything else: with sleepSecondsRange 30–300, 0 stays 0,
// 10 becomes 30 and 500 becomes 300, while -5 is not 0 and so becomes 30.
std::int64_t clampTimer(std::int64_t value, ClosedIntRange range) {
  return value == 0 ? 0 : range.clamp(value);
}

}  // namespace

ProfileSettings ProfileSettings::clamped() const {
  ProfileSettings result = *this;
  result.brightness = brightnessRange.clamp(brightness);
  result.speed = speedRange.clamp(speed);
  result.sleepSeconds = clampTimer(sleepSeconds, sleepSecondsRange);
  result.deepSleepMinutes = clampTimer(deepSleepMinutes, deepSleepMinutesRange);
  return result;
}

ProfileFieldSet ProfileSettings::changedFields(const ProfileSettings& other) const {
  ProfileFieldSet fields;
  // Each field always maps to the same variant alternative, so every comparison is between values
  // of one type.
  for (ProfileField field : kAllProfileFields) {
    if (value(field) != other.value(field)) fields.insert(field);
  }
  return fields;
}

ProfileFieldValue ProfileSettings::value(ProfileField field) const {
  switch (field) {
    case ProfileField::effect:
      return effect;
    case ProfileField::brightness:
      return brightness;
    case ProfileField::speed:
      return speed;
    case ProfileField::randomColor:
      return randomColor;
    case ProfileField::color:
      return color;
    case ProfileField::sleepSeconds:
      return sleepSeconds;
    case ProfileField::deepSleepMinutes:
      return deepSleepMinutes;
  }
  // Reached only for a value outside the enumerators; returning the effect lets the function yield
  // a value on every path.
  return effect;
}

void ProfileSettings::assign(ProfileField field, const ProfileSettings& other) {
  switch (field) {
    case ProfileField::effect:
      effect = other.effect;
      break;
    case ProfileField::brightness:
      brightness = other.brightness;
      break;
    case ProfileField::speed:
      speed = other.speed;
      break;
    case ProfileField::randomColor:
      randomColor = other.randomColor;
      break;
    case ProfileField::color:
      color = other.color;
      break;
    case ProfileField::sleepSeconds:
      sleepSeconds = other.sleepSeconds;
      break;
    case ProfileField::deepSleepMinutes:
      deepSleepMinutes = other.deepSleepMinutes;
      break;
  }
}

void to_json(Json& json, const ProfileSettings& value) {
  json = Json{{"effect", value.effect},
              {"brightness", value.brightness},
              {"speed", value.speed},
              {"randomColor", value.randomColor},
              {"color", value.color},
              {"sleepSeconds", value.sleepSeconds},
              {"deepSleepMinutes", value.deepSleepMinutes}};
}

void from_json(const Json& json, ProfileSettings& value) {
  // The settings are filled in a local copy and assigned only at the end, so when a read throws,
  // `value` keeps its earlier contents.
  ProfileSettings settings;
  settings.effect = json::read<std::uint8_t>(json, "effect");
  settings.brightness = json::read<std::int64_t>(json, "brightness");
  settings.speed = json::read<std::int64_t>(json, "speed");
  settings.randomColor = json::read<bool>(json, "randomColor");
  settings.color = json::read<LEDColor>(json, "color");
  settings.sleepSeconds = json::read<std::int64_t>(json, "sleepSeconds");
  settings.deepSleepMinutes = json::read<std::int64_t>(json, "deepSleepMinutes");
  value = settings;
}

}  // namespace orvane
