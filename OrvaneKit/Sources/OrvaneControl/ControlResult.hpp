#pragma once

// The records a successful control response carries. They are the protocol's
// own vocabulary, built by the control service from the domain types and
// printed by the tool as they are; profiles count from 1 and speeds from 1 to 5.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

struct ControlVersion {
  std::string app;
  std::string build;
  std::int64_t protocolVersion = 0;

  friend bool operator==(const ControlVersion&, const ControlVersion&) = default;
};

// One connected keyboard; also the element of ControlFailure::candidates.
struct ControlKeyboard {
  std::string id;  // KeyboardID text
  std::string name;
  std::optional<std::string> model;
  std::string transport;
  std::string firmware;  // FirmwareVersion text, "0.1.1.7"
  bool configurable = false;

  friend bool operator==(const ControlKeyboard&, const ControlKeyboard&) = default;
};

struct ControlBattery {
  std::int64_t percent = 0;
  std::optional<bool> charging;  // absent when the keyboard does not say

  friend bool operator==(const ControlBattery&, const ControlBattery&) = default;
};

// One profile's settings; each setting is present only when the model has it.
struct ControlProfile {
  std::int64_t profile = 0;  // counted from 1
  std::optional<std::string> effect;
  std::optional<std::string> effectEnglishName;
  std::optional<std::int64_t> brightness;  // 0-4
  std::optional<std::int64_t> speed;       // 1-5
  std::optional<std::string> color;        // "#RRGGBB"
  std::optional<bool> randomColor;
  std::optional<std::int64_t> sleepSeconds;
  std::optional<std::int64_t> deepSleepMinutes;

  friend bool operator==(const ControlProfile&, const ControlProfile&) = default;
};

struct ControlStatus {
  ControlKeyboard keyboard;
  std::optional<ControlBattery> battery;
  std::string connection;
  std::optional<std::int64_t> activeProfile;  // counted from 1
  std::optional<std::vector<ControlProfile>> profiles;
  std::string summary;

  friend bool operator==(const ControlStatus&, const ControlStatus&) = default;
};

struct ControlEffect {
  std::string name;
  std::string englishName;

  friend bool operator==(const ControlEffect&, const ControlEffect&) = default;
};

struct ControlPreset {
  std::string id;  // upper-case UUID text
  std::string name;
  std::optional<std::string> model;
  // Written in whole seconds: a fraction does not survive a line.
  std::chrono::system_clock::time_point createdAt;

  friend bool operator==(const ControlPreset&, const ControlPreset&) = default;
};

// One configuration change, as the watch method streams it.
struct ControlChange {
  std::string keyboard;  // KeyboardID text
  std::int64_t activeProfile = 0;
  std::vector<ControlProfile> profiles;

  friend bool operator==(const ControlChange&, const ControlChange&) = default;
};

// The answer of one request: the fields that answer its method, the others
// absent. Nothing set is written as {}.
struct ControlResult {
  std::optional<std::string> message;
  std::optional<ControlVersion> version;
  std::optional<std::vector<ControlKeyboard>> keyboards;
  std::optional<ControlKeyboard> keyboard;
  std::optional<ControlStatus> status;
  std::optional<ControlBattery> battery;
  std::optional<std::vector<ControlEffect>> effects;
  std::optional<std::vector<ControlPreset>> presets;
  std::optional<ControlProfile> profile;
  std::optional<ControlChange> change;

  friend bool operator==(const ControlResult&, const ControlResult&) = default;
};

void to_json(Json& json, const ControlVersion& value);
void from_json(const Json& json, ControlVersion& value);
void to_json(Json& json, const ControlKeyboard& value);
void from_json(const Json& json, ControlKeyboard& value);
void to_json(Json& json, const ControlBattery& value);
void from_json(const Json& json, ControlBattery& value);
void to_json(Json& json, const ControlProfile& value);
void from_json(const Json& json, ControlProfile& value);
void to_json(Json& json, const ControlStatus& value);
void from_json(const Json& json, ControlStatus& value);
void to_json(Json& json, const ControlEffect& value);
void from_json(const Json& json, ControlEffect& value);
void to_json(Json& json, const ControlPreset& value);
void from_json(const Json& json, ControlPreset& value);
void to_json(Json& json, const ControlChange& value);
void from_json(const Json& json, ControlChange& value);
void to_json(Json& json, const ControlResult& value);
void from_json(const Json& json, ControlResult& value);

}  // namespace orvane
