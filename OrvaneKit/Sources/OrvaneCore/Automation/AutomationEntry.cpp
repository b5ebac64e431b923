/*
 * Converts AutomationEntry to and from its case-name text and to and from JSON; reading JSON
 * rejects unknown text through json::detail::fail with the JSON path, and from_json reads from the
 * root path "$".
 */
#include "OrvaneCore/Automation/AutomationEntry.hpp"

#include <string>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

std::string_view toString(AutomationEntry entry) {
  switch (entry) {
    case AutomationEntry::commandLine:
      return "commandLine";
    case AutomationEntry::mcp:
      return "mcp";
  }
  // Reached only for a value outside the enumeration, such as an integer cast into it; that value
  // reads as commandLine.
  return "commandLine";
}

std::optional<AutomationEntry> automationEntryFromString(std::string_view text) {
  for (AutomationEntry entry : kAllAutomationEntries) {
    if (toString(entry) == text) return entry;
  }
  return std::nullopt;
}

void to_json(Json& json, AutomationEntry value) { json = std::string(toString(value)); }

void from_json(const Json& json, AutomationEntry& value) {
  value = json::Reader<AutomationEntry>::read(json, "$");
}

AutomationEntry json::Reader<AutomationEntry>::read(const Json& value, std::string_view path) {
  const auto text = json::as<std::string>(value, path);
  auto entry = automationEntryFromString(text);
  if (!entry) json::detail::fail(path, "unknown automation entry \"" + text + "\"");
  return *entry;
}

}  // namespace orvane
