#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Automation/AutomationCall.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The activity of one entry point: its most recent call and how many calls
// were recorded. JSON: {"count", "lastCall"}, "lastCall" left out when absent
// and read as absent when null.
struct AutomationEntryActivity {
  std::optional<AutomationCall> lastCall;
  std::int64_t count = 0;

  friend bool operator==(const AutomationEntryActivity&, const AutomationEntryActivity&) = default;
};

// The activity of both entry points; also the content of the activity file
// "automation-activity.json" that the application and the tool share. The
// default value is the empty activity.
struct AutomationActivity {
  AutomationEntryActivity commandLine;
  AutomationEntryActivity mcp;

  // The activity of one entry.
  const AutomationEntryActivity& operator[](AutomationEntry entry) const;
  AutomationEntryActivity& operator[](AutomationEntry entry);

  // A copy with the call counted for its entry and kept as its last call,
  // whatever its outcome. The count stays at the largest value once it is
  // there, so that a file that says so cannot make it overflow.
  AutomationActivity recording(const AutomationCall& call) const;

  // The activity file's content: compact JSON with sorted keys and "/" written as "\/".
  std::string fileData() const;
  // Reads the activity file's content strictly; throws JsonDecodingError.
  static AutomationActivity fromFileData(std::string_view data);

  friend bool operator==(const AutomationActivity&, const AutomationActivity&) = default;
};

void to_json(Json& json, const AutomationEntryActivity& value);
void from_json(const Json& json, AutomationEntryActivity& value);
void to_json(Json& json, const AutomationActivity& value);
void from_json(const Json& json, AutomationActivity& value);

namespace json {
template <>
struct Reader<AutomationEntryActivity> {
  static AutomationEntryActivity read(const Json& value, std::string_view path);
};
template <>
struct Reader<AutomationActivity> {
  static AutomationActivity read(const Json& value, std::string_view path);
};
}  // namespace json

}  // namespace orvane
