#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "OrvaneFeatures/Settings/SettingsFeature.hpp"

namespace orvane {

// What the automation tab shows and which of its controls take input, from
// the settings state at the moment it is drawn.
struct AutomationPresentation {
  // The command-line and MCP sections, drawn from a loaded snapshot.
  struct Entries {
    bool commandLineEnabled = true;  // an entry without a stored switch is on
    std::string toolStatus;
    // "安装到 /usr/local/bin…", "安装到 ~/.local/bin…", or without a known
    // directory "安装 orvane 命令…".
    std::string installTitle;
    bool canInstall = false;
    bool canUninstall = false;
    std::string commandLineActivity;
    std::string endpoint;

    bool mcpEnabled = true;
    std::string mcpActivity;
    std::string claudeDesktopStatus;
    bool canRegisterClaudeDesktop = false;
    std::string claudeCodeStatus;
    std::optional<std::string> claudeCodeCommand;     // copyable while present
    std::optional<std::string> claudeDesktopSnippet;  // copyable while present

    friend bool operator==(const Entries&, const Entries&) = default;
  };

  std::optional<Entries> entries;  // none before the first snapshot
  std::optional<SettingsFeature::AutomationNotice> notice;

  // `home` shortens a link directory below it to "~/…".
  static AutomationPresentation make(const SettingsFeature::State& state,
                                     std::chrono::system_clock::time_point now,
                                     const std::optional<std::string>& home);

  friend bool operator==(const AutomationPresentation&, const AutomationPresentation&) = default;
};

}  // namespace orvane
