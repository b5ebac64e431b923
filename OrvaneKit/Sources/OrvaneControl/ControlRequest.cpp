#include "OrvaneControl/ControlRequest.hpp"

#include "OrvaneControl/ControlJsonFields.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const ControlRequest& value) {
  // Member by member: every line carries this envelope, and an initializer
  // list would first build each member as a pair and check it.
  json = Json::object();
  json["v"] = value.v;
  json["id"] = value.id;
  json["method"] = value.method;
  controljson::putIfPresent(json, "params", value.params);
  controljson::putIfPresent(json, "client", value.client);
}

void from_json(const Json& json, ControlRequest& value) {
  value.v = json::read<std::int64_t>(json, "v");
  value.id = json::read<std::int64_t>(json, "id");
  value.method = json::read<ControlMethod>(json, "method");
  value.params = json::readOptional<ControlParams>(json, "params");
  value.client = json::readOptional<std::string>(json, "client");
}

}  // namespace orvane
