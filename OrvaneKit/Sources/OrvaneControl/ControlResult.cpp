/*
 * Converts each record a successful response carries to and from JSON. Required fields go in
 * through an initializer list and are read with json::read, which throws when one is missing.
 * Optional ones go through putIfPresent, so an unset value is left out instead of written as null,
 * and come back through readOptional. ControlResult nests the other records, so decoding one
 * response decodes every record it holds, and any failure among them comes out of
 * ControlCoding::decode as malformed.
 */
#include "OrvaneControl/ControlResult.hpp"

#include "OrvaneControl/ControlJsonFields.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

using controljson::putIfPresent;
using Date = std::chrono::system_clock::time_point;

void to_json(Json& json, const ControlVersion& value) {
  json =
      Json{{"app", value.app}, {"build", value.build}, {"protocolVersion", value.protocolVersion}};
}

// All three fields are required: a version object without build makes the whole response fail to
// decode.
void from_json(const Json& json, ControlVersion& value) {
  value.app = json::read<std::string>(json, "app");
  value.build = json::read<std::string>(json, "build");
  value.protocolVersion = json::read<std::int64_t>(json, "protocolVersion");
}

// The model is added after the fixed fields and only when known; the order of insertion does not
// matter, since the coding writes keys sorted.
void to_json(Json& json, const ControlKeyboard& value) {
  json = Json{{"id", value.id},
              {"name", value.name},
              {"transport", value.transport},
              {"firmware", value.firmware},
              {"configurable", value.configurable}};
  putIfPresent(json, "model", value.model);
}

// Reads in another order than to_json writes; only the keys count, so both orders meet the same
// object.
void from_json(const Json& json, ControlKeyboard& value) {
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.model = json::readOptional<std::string>(json, "model");
  value.transport = json::read<std::string>(json, "transport");
  value.firmware = json::read<std::string>(json, "firmware");
  value.configurable = json::read<bool>(json, "configurable");
}

void to_json(Json& json, const ControlBattery& value) {
  json = Json{{"percent", value.percent}};
  // Left out rather than written as false when the keyboard does not say, so a reader can tell an
  // unknown state from not charging.
  putIfPresent(json, "charging", value.charging);
}

void from_json(const Json& json, ControlBattery& value) {
  value.percent = json::read<std::int64_t>(json, "percent");
  value.charging = json::readOptional<bool>(json, "charging");
}

// Only the profile number is required; each setting is written only when the model has it.
void to_json(Json& json, const ControlProfile& value) {
  json = Json{{"profile", value.profile}};
  putIfPresent(json, "effect", value.effect);
  putIfPresent(json, "effectEnglishName", value.effectEnglishName);
  putIfPresent(json, "brightness", value.brightness);
  putIfPresent(json, "speed", value.speed);
  putIfPresent(json, "color", value.color);
  putIfPresent(json, "randomColor", value.randomColor);
  putIfPresent(json, "sleepSeconds", value.sleepSeconds);
  putIfPresent(json, "deepSleepMinutes", value.deepSleepMinutes);
}

void from_json(const Json& json, ControlProfile& value) {
  value.profile = json::read<std::int64_t>(json, "profile");
  value.effect = json::readOptional<std::string>(json, "effect");
  value.effectEnglishName = json::readOptional<std::string>(json, "effectEnglishName");
  value.brightness = json::readOptional<std::int64_t>(json, "brightness");
  value.speed = json::readOptional<std::int64_t>(json, "speed");
  value.color = json::readOptional<std::string>(json, "color");
  value.randomColor = json::readOptional<bool>(json, "randomColor");
  value.sleepSeconds = json::readOptional<std::int64_t>(json, "sleepSeconds");
  value.deepSleepMinutes = json::readOptional<std::int64_t>(json, "deepSleepMinutes");
}

// The keyboard is a whole nested ControlKeyboard, so a status decodes only when that keyboard's
// own required fields are there too.
void to_json(Json& json, const ControlStatus& value) {
  json = Json{
      {"keyboard", value.keyboard}, {"connection", value.connection}, {"summary", value.summary}};
  putIfPresent(json, "battery", value.battery);
  putIfPresent(json, "activeProfile", value.activeProfile);
  putIfPresent(json, "profiles", value.profiles);
}

void from_json(const Json& json, ControlStatus& value) {
  value.keyboard = json::read<ControlKeyboard>(json, "keyboard");
  value.battery = json::readOptional<ControlBattery>(json, "battery");
  value.connection = json::read<std::string>(json, "connection");
  value.activeProfile = json::readOptional<std::int64_t>(json, "activeProfile");
  // Optional here, unlike in ControlChange, where the list is always present.
  value.profiles = json::readOptional<std::vector<ControlProfile>>(json, "profiles");
  value.summary = json::read<std::string>(json, "summary");
}

void to_json(Json& json, const ControlEffect& value) {
  json = Json{{"name", value.name}, {"englishName", value.englishName}};
}

void from_json(const Json& json, ControlEffect& value) {
  value.name = json::read<std::string>(json, "name");
  value.englishName = json::read<std::string>(json, "englishName");
}

void to_json(Json& json, const ControlPreset& value) {
  // dateToJson writes whole seconds, so a sub-second part does not come back: a decoded preset
  // compares equal to the one written only when its time had none.
  json = Json{{"id", value.id}, {"name", value.name}, {"createdAt", dateToJson(value.createdAt)}};
  putIfPresent(json, "model", value.model);
}

void from_json(const Json& json, ControlPreset& value) {
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.model = json::readOptional<std::string>(json, "model");
  value.createdAt = json::read<Date>(json, "createdAt");
}

void to_json(Json& json, const ControlChange& value) {
  // Every field of a change is required, so an empty profiles list is written as [] and never left
  // out.
  json = Json{{"keyboard", value.keyboard},
              {"activeProfile", value.activeProfile},
              {"profiles", value.profiles}};
}

void from_json(const Json& json, ControlChange& value) {
  value.keyboard = json::read<std::string>(json, "keyboard");
  value.activeProfile = json::read<std::int64_t>(json, "activeProfile");
  value.profiles = json::read<std::vector<ControlProfile>>(json, "profiles");
}

// Starts from an empty object, so a result with nothing set is written as {}.
void to_json(Json& json, const ControlResult& value) {
  json = Json::object();
  putIfPresent(json, "message", value.message);
  putIfPresent(json, "version", value.version);
  putIfPresent(json, "keyboards", value.keyboards);
  putIfPresent(json, "keyboard", value.keyboard);
  putIfPresent(json, "status", value.status);
  putIfPresent(json, "battery", value.battery);
  putIfPresent(json, "effects", value.effects);
  putIfPresent(json, "presets", value.presets);
  putIfPresent(json, "profile", value.profile);
  putIfPresent(json, "change", value.change);
}

// Reads only the keys named here; any other key in the object is not looked at.
void from_json(const Json& json, ControlResult& value) {
  value.message = json::readOptional<std::string>(json, "message");
  value.version = json::readOptional<ControlVersion>(json, "version");
  value.keyboards = json::readOptional<std::vector<ControlKeyboard>>(json, "keyboards");
  value.keyboard = json::readOptional<ControlKeyboard>(json, "keyboard");
  value.status = json::readOptional<ControlStatus>(json, "status");
  value.battery = json::readOptional<ControlBattery>(json, "battery");
  value.effects = json::readOptional<std::vector<ControlEffect>>(json, "effects");
  value.presets = json::readOptional<std::vector<ControlPreset>>(json, "presets");
  value.profile = json::readOptional<ControlProfile>(json, "profile");
  value.change = json::readOptional<ControlChange>(json, "change");
}

}  // namespace orvane
