/*
 * Maps a ControlFailure to the object a response holds under "error" and back: code and message
 * are always written and required when read, and candidates are written only when set.
 */
#include "OrvaneControl/ControlFailure.hpp"

#include "OrvaneControl/ControlJsonFields.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const ControlFailure& value) {
  json = Json{{"code", value.code}, {"message", value.message}};
  controljson::putIfPresent(json, "candidates", value.candidates);
}

void from_json(const Json& json, ControlFailure& value) {
  value.code = json::read<std::string>(json, "code", "$.error");
  value.message = json::read<std::string>(json, "message", "$.error");
  value.candidates =
      json::readOptional<std::vector<ControlKeyboard>>(json, "candidates", "$.error");
}

}  // namespace orvane
