#include "OrvaneControl/ControlResponse.hpp"

#include "OrvaneControl/ControlJsonFields.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const ControlResponse& value) {
  // Member by member: every line carries this envelope, and an initializer
  // list would first build each member as a pair and check it.
  json = Json::object();
  json["v"] = value.v;
  json["id"] = value.id;
  json["ok"] = value.ok;
  controljson::putIfPresent(json, "result", value.result);
  controljson::putIfPresent(json, "error", value.error);
}

void from_json(const Json& json, ControlResponse& value) {
  value.v = json::read<std::int64_t>(json, "v");
  value.id = json::read<std::int64_t>(json, "id");
  value.ok = json::read<bool>(json, "ok");
  value.result = json::readOptional<ControlResult>(json, "result");
  value.error = json::readOptional<ControlFailure>(json, "error");
}

}  // namespace orvane
