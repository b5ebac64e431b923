#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// What a control request asks for. The JSON form is the raw text, equal to
// the case name and compared case-sensitively.
enum class ControlMethod {
  ping,
  version,
  keyboards,
  status,
  battery,
  effects,
  presets,
  activateProfile,
  update,
  applyPreset,
  watch,
};

inline constexpr std::array<ControlMethod, 11> kControlMethods = {
    ControlMethod::ping,      ControlMethod::version,
    ControlMethod::keyboards, ControlMethod::status,
    ControlMethod::battery,   ControlMethod::effects,
    ControlMethod::presets,   ControlMethod::activateProfile,
    ControlMethod::update,    ControlMethod::applyPreset,
    ControlMethod::watch};

// The raw text ("activateProfile").
std::string_view toString(ControlMethod method);
// The method whose raw text is exactly `text`; nothing is trimmed or folded.
std::optional<ControlMethod> parseControlMethod(std::string_view text);

void to_json(Json& json, ControlMethod value);
void from_json(const Json& json, ControlMethod& value);

}  // namespace orvane
