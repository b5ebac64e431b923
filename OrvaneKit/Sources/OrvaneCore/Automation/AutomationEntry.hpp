#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The automation entry point a call came through. Its text form is its case
// name; in JSON an entry is that text.
enum class AutomationEntry {
  commandLine,  // the command-line tool
  mcp,          // the MCP server the tool runs for AI clients
};

inline constexpr std::array<AutomationEntry, 2> kAllAutomationEntries{AutomationEntry::commandLine,
                                                                      AutomationEntry::mcp};

// "commandLine" or "mcp".
std::string_view toString(AutomationEntry entry);
// Exact, case-sensitive inverse of toString.
std::optional<AutomationEntry> automationEntryFromString(std::string_view text);

void to_json(Json& json, AutomationEntry value);
void from_json(const Json& json, AutomationEntry& value);

namespace json {
template <>
struct Reader<AutomationEntry> {
  static AutomationEntry read(const Json& value, std::string_view path);
};
}  // namespace json

}  // namespace orvane

template <>
struct std::hash<orvane::AutomationEntry> {
  std::size_t operator()(orvane::AutomationEntry entry) const noexcept {
    return std::hash<int>{}(static_cast<int>(entry));
  }
};
