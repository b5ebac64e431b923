#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The arguments of a control request. Every field is optional; each method
// reads the fields it needs and checks their ranges itself. Profiles count
// from 1 and speeds from 1 to 5 here.
struct ControlParams {
  std::optional<std::string> keyboard;  // KeyboardID text, "046A:01E2@03100000"
  std::optional<std::int64_t> profile;
  std::optional<std::string> effect;
  std::optional<std::int64_t> brightness;
  std::optional<std::int64_t> speed;
  std::optional<std::string> color;
  std::optional<std::int64_t> sleepSeconds;
  std::optional<std::int64_t> deepSleepMinutes;
  std::optional<std::string> preset;  // identifier or name

  friend bool operator==(const ControlParams&, const ControlParams&) = default;
};

void to_json(Json& json, const ControlParams& value);
void from_json(const Json& json, ControlParams& value);

}  // namespace orvane
