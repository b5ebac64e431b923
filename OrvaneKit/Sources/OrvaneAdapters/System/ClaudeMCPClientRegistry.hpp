#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "OrvaneCore/Automation/MCPClientRegistryPort.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The tool's MCP server in the configurations of Claude Desktop and Claude
// Code. Both keep their servers under "mcpServers"; Claude Desktop's file is
// edited here (the tool's entry added or replaced, everything else kept, a
// dated backup left beside it), Claude Code's is only read: its servers are
// registered with its own commands.
//
// These files hold other servers' settings and secrets: a rewritten file and
// its backup keep the original file's mode (a new file is 0600), and nothing
// of their content is ever logged. A plain value holding only its locations.
class ClaudeMCPClientRegistry final : public MCPClientRegistryPort {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  // The largest configuration file that is read (Claude Code's grows with
  // its history); a larger one is unreadable.
  static constexpr std::size_t kFileLimit = 64 << 20;
  // The name of a new entry of the tool.
  static constexpr std::string_view kEntryName = "orvane";

  // Touches nothing on disk.
  ClaudeMCPClientRegistry(std::filesystem::path desktopConfig, std::filesystem::path codeConfig,
                          Now now = std::chrono::system_clock::now);

  // The user's files: "<configHome>/Claude/claude_desktop_config.json" and
  // "<home>/.claude.json". `configHome` is $XDG_CONFIG_HOME or ~/.config.
  static ClaudeMCPClientRegistry forUser(const std::filesystem::path& home,
                                         const std::filesystem::path& configHome);

  // clientNotInstalled without Claude Desktop's folder or Claude Code's file;
  // notRegistered without Claude Desktop's file or without an entry of the
  // tool; unreadable with "读不出文件", "不是有效的 JSON" or "顶层不是对象".
  MCPClientRegistration status(MCPClient client) override;

  // Claude Desktop only: sets the tool's entry ("command" and "args" of
  // `launch`) under the name of an existing entry of the tool, else
  // "orvane"; backs the old file up as "<name>.bak-yyyyMMdd-HHmmss" (local
  // time) and replaces it atomically. Throws AutomationSetupError:
  // managedByClient for Claude Code; io("没有找到 Claude Desktop（<folder>
  // 不存在）"); unreadableConfiguration(path, reason), leaving the file as it
  // was; io(<system text>) when the backup or the write fails (a failed backup
  // leaves the file as it was, also when a backup of the same second exists).
  void registerServer(MCPClient client, const MCPServerLaunch& launch) override;

  // Whether an entry of "mcpServers" is the tool's own: an object whose
  // "command" text ends in the path component "orvane" and whose "args" (an
  // array of texts; anything else counts as empty) begin with "mcp".
  static bool isToolEntry(const Json& entry);

  const std::filesystem::path& desktopConfig() const { return desktopConfig_; }
  const std::filesystem::path& codeConfig() const { return codeConfig_; }
  // Claude Desktop's backup name for a registration at `time`.
  std::filesystem::path backupFile(std::chrono::system_clock::time_point time) const;

 private:
  struct ReadResult;
  static ReadResult readConfiguration(const std::filesystem::path& file);

  std::filesystem::path desktopConfig_;
  std::filesystem::path codeConfig_;
  Now now_;
};

}  // namespace orvane
