#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Automation/AutomationEntriesSnapshot.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"

namespace orvane {

// The automation tab's status lines and the two texts it offers for copying,
// built from an AutomationEntriesSnapshot. Pure, apart from the user's time
// zone for dates; paths, reasons and operations are inserted as they are.
namespace AutomationStatusText {

using Date = std::chrono::system_clock::time_point;

// "今天 09:05" on the day of `now`, else "12月13日 09:05" (no year).
std::string activityDateText(Date date, Date now);

// "还没有调用", or "最近：今天 09:05 · status · 命令行直连 · 失败（共 12 次）".
std::string activitySummary(const AutomationEntriesSnapshot& snapshot, AutomationEntry entry,
                            Date now);
// The control socket: "正在监听 <path>" and the other states.
std::string endpointSummary(const AutomationEntriesSnapshot& snapshot);
// The tool's link: "已安装：<path>（链接到本 App 自带的 orvane）" and the others.
std::string commandLineToolSummary(const AutomationEntriesSnapshot& snapshot);
// The MCP registration with one client: "未添加", "已添加（<command>）", …
std::string registrationSummary(const AutomationEntriesSnapshot& snapshot, MCPClient client);

// The command that registers the MCP server with Claude Code, for a terminal:
// claude mcp add --scope user orvane -- '<tool>' mcp. The tool's path is
// single-quoted so that no character of it (a blank, "$(", a quote) changes
// what the shell runs; so is an argument that is not a plain word. None
// without a launch.
std::optional<std::string> claudeCodeCommand(const AutomationEntriesSnapshot& snapshot);
// The Claude Desktop configuration: {"mcpServers" : {"orvane" : {"args" :
// [...], "command" : "<tool>"}}}, pretty, sorted keys, "/" unescaped, no
// final line break. None without a launch.
std::optional<std::string> claudeDesktopSnippet(const AutomationEntriesSnapshot& snapshot);

// The desktop's equivalent of the system shortcut actions: the actions
// offered on the session bus, and a call a user can paste to try one.
inline constexpr std::string_view kShortcutsBusName = "com.orvane.OrvaneRuzezuv";
inline constexpr std::string_view kShortcutsObjectPath = "/com/orvane/OrvaneRuzezuv/Shortcuts";
inline constexpr std::string_view kShortcutsInterface = "com.orvane.OrvaneRuzezuv.Shortcuts";
// gdbus call … GetKeyboardStatus '' (the empty keyboard: the selected one).
std::string shortcutsExampleCall();

}  // namespace AutomationStatusText

}  // namespace orvane
