/*
 * Converts methods to and from their raw text through one table; parsing tries each listed method
 * in turn and takes only an exact match.
 */
#include "OrvaneControl/ControlMethod.hpp"

#include <string>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {
// Must follow the enum's order, since toString indexes it by enumerator value: activateProfile is
// 7, so it reads kRawTexts[7].
constexpr std::array<std::string_view, 11> kRawTexts = {
    "ping",    "version",         "keyboards", "status",      "battery", "effects",
    "presets", "activateProfile", "update",    "applyPreset", "watch"};
}  // namespace

std::string_view toString(ControlMethod method) {
  auto index = static_cast<std::size_t>(method);
  return index < kRawTexts.size() ? kRawTexts[index] : std::string_view{};
}

std::optional<ControlMethod> parseControlMethod(std::string_view text) {
  for (ControlMethod method : kControlMethods) {
    if (toString(method) == text) return method;
  }
  return std::nullopt;
}

void to_json(Json& json, ControlMethod value) { json = std::string(toString(value)); }

void from_json(const Json& json, ControlMethod& value) {
  auto text = orvane::json::as<std::string>(json, "$.method");
  auto method = parseControlMethod(text);
  // Any other text, a differently cased one included, throws, and ControlCoding::decode reports
  // that as malformed.
  if (!method) throw JsonDecodingError("$.method: unknown method \"" + text + "\"");
  value = *method;
}

}  // namespace orvane
