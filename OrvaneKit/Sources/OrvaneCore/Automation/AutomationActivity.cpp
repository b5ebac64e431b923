/*
 * Counts calls per automation entry point and converts that activity to and from the shared file's
 * JSON. The writers build objects member by member. The readers go through json::Reader with the
 * root path "$", requiring count and both entries, while lastCall may be missing.
 */
#include "OrvaneCore/Automation/AutomationActivity.hpp"

#include <limits>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

const AutomationEntryActivity& AutomationActivity::operator[](AutomationEntry entry) const {
  // Every entry other than mcp selects the command-line record.
  return entry == AutomationEntry::mcp ? mcp : commandLine;
}

AutomationEntryActivity& AutomationActivity::operator[](AutomationEntry entry) {
  return entry == AutomationEntry::mcp ? mcp : commandLine;
}

AutomationActivity AutomationActivity::recording(const AutomationCall& call) const {
  AutomationActivity copy = *this;
  AutomationEntryActivity& activity = copy[call.entry];
  // The count saturates: at the int64 maximum it stays there, while lastCall is still replaced.
  if (activity.count < std::numeric_limits<std::int64_t>::max()) ++activity.count;
  activity.lastCall = call;
  return copy;
}

std::string AutomationActivity::fileData() const {
  return writeJson(Json(*this), JsonStyle::compact, JsonSlashes::escaped);
}

AutomationActivity AutomationActivity::fromFileData(std::string_view data) {
  return json::as<AutomationActivity>(parseJson(data));
}

void to_json(Json& json, const AutomationEntryActivity& value) {
  json = Json{{"count", value.count}};
  // An absent lastCall is left out of the object instead of being written as null.
  if (value.lastCall) json["lastCall"] = *value.lastCall;
}

void from_json(const Json& json, AutomationEntryActivity& value) {
  value = json::Reader<AutomationEntryActivity>::read(json, "$");
}

void to_json(Json& json, const AutomationActivity& value) {
  json = Json{{"commandLine", value.commandLine}, {"mcp", value.mcp}};
}

void from_json(const Json& json, AutomationActivity& value) {
  value = json::Reader<AutomationActivity>::read(json, "$");
}

AutomationEntryActivity json::Reader<AutomationEntryActivity>::read(const Json& value,
                                                                    std::string_view path) {
  AutomationEntryActivity activity;
  // count is required, so a file without it fails to read instead of defaulting to zero.
  activity.count = json::read<std::int64_t>(value, "count", path);
  activity.lastCall = json::readOptional<AutomationCall>(value, "lastCall", path);
  return activity;
}

AutomationActivity json::Reader<AutomationActivity>::read(const Json& value,
                                                          std::string_view path) {
  AutomationActivity activity;
  activity.commandLine = json::read<AutomationEntryActivity>(value, "commandLine", path);
  activity.mcp = json::read<AutomationEntryActivity>(value, "mcp", path);
  return activity;
}

}  // namespace orvane
