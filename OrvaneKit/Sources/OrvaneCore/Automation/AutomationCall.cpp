/*
 * Writes and reads one AutomationCall as a JSON object with five keys; the date goes through
 * dateToJson on the way out and through the time_point reader on the way in.
 */
#include "OrvaneCore/Automation/AutomationCall.hpp"

#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

void to_json(Json& json, const AutomationCall& value) {
  json = Json{{"entry", value.entry},
              {"operation", value.operation},
              {"succeeded", value.succeeded},
              {"route", value.route},
              {"date", dateToJson(value.date)}};
}

void from_json(const Json& json, AutomationCall& value) {
  value = json::Reader<AutomationCall>::read(json, "$");
}

// Every key is read as required, so a missing or mistyped one fails the whole call, and path is
// passed along to locate it.
AutomationCall json::Reader<AutomationCall>::read(const Json& value, std::string_view path) {
  AutomationCall call;
  call.entry = json::read<AutomationEntry>(value, "entry", path);
  call.operation = json::read<std::string>(value, "operation", path);
  call.succeeded = json::read<bool>(value, "succeeded", path);
  call.route = json::read<AutomationRoute>(value, "route", path);
  call.date = json::read<std::chrono::system_clock::time_point>(value, "date", path);
  return call;
}

}  // namespace orvane
