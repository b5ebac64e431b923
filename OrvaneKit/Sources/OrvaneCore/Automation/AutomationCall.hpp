#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/AutomationRoute.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// One call made through an automation entry point, successful or not.
//
// JSON (a member of the activity file): {"date", "entry", "operation",
// "route", "succeeded"}, every key required, the date in whole UTC seconds.
struct AutomationCall {
  AutomationEntry entry = AutomationEntry::commandLine;
  // The operation called; for calls through the control protocol, the name of
  // the control method.
  std::string operation;
  bool succeeded = false;
  // The route of the process that recorded the call.
  AutomationRoute route = AutomationRoute::viaApp;
  std::chrono::system_clock::time_point date;

  friend bool operator==(const AutomationCall&, const AutomationCall&) = default;
};

void to_json(Json& json, const AutomationCall& value);
void from_json(const Json& json, AutomationCall& value);

namespace json {
template <>
struct Reader<AutomationCall> {
  static AutomationCall read(const Json& value, std::string_view path);
};
}  // namespace json

}  // namespace orvane
