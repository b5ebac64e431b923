/*
 * Writes request params as an object holding only the fields that are set and reads them back one
 * key at a time; no value is range-checked here.
 */
#include "OrvaneControl/ControlParams.hpp"

#include "OrvaneControl/ControlJsonFields.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

using controljson::putIfPresent;

void to_json(Json& json, const ControlParams& value) {
  // An empty object rather than null, so params with nothing set are written as {} and read back
  // as present.
  json = Json::object();
  putIfPresent(json, "keyboard", value.keyboard);
  putIfPresent(json, "profile", value.profile);
  putIfPresent(json, "effect", value.effect);
  putIfPresent(json, "brightness", value.brightness);
  putIfPresent(json, "speed", value.speed);
  putIfPresent(json, "color", value.color);
  putIfPresent(json, "sleepSeconds", value.sleepSeconds);
  putIfPresent(json, "deepSleepMinutes", value.deepSleepMinutes);
  putIfPresent(json, "preset", value.preset);
}

// A missing key leaves its field empty; each method then decides which fields it requires.
void from_json(const Json& json, ControlParams& value) {
  const char* path = "$.params";
  value.keyboard = json::readOptional<std::string>(json, "keyboard", path);
  // Meant to count from 1, but 0 or a negative value passes here unchecked.
  value.profile = json::readOptional<std::int64_t>(json, "profile", path);
  value.effect = json::readOptional<std::string>(json, "effect", path);
  value.brightness = json::readOptional<std::int64_t>(json, "brightness", path);
  value.speed = json::readOptional<std::int64_t>(json, "speed", path);
  value.color = json::readOptional<std::string>(json, "color", path);
  value.sleepSeconds = json::readOptional<std::int64_t>(json, "sleepSeconds", path);
  value.deepSleepMinutes = json::readOptional<std::int64_t>(json, "deepSleepMinutes", path);
  value.preset = json::readOptional<std::string>(json, "preset", path);
}

}  // namespace orvane
