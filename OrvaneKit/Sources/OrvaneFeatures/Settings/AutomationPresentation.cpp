/*
 * Derives the automation tab's presentation from the settings state. The notice is copied as it
 * is. Entries are filled only once a snapshot is loaded, using the AutomationStatusText lines plus
 * rules for which buttons take input. Every setup button is off while isPerformingAutomationSetup
 * is set.
 */
#include "OrvaneFeatures/Settings/AutomationPresentation.hpp"

#include "OrvaneFeatures/Settings/AutomationStatusText.hpp"

namespace orvane {

namespace {

// An entry with no stored switch counts as on; only a stored false turns it off.
bool isEnabled(const AutomationEntriesSnapshot& snapshot, AutomationEntry entry) {
  const auto found = snapshot.enabled.find(entry);
  return found == snapshot.enabled.end() || found->second;
}

// Shortening happens only on a whole path component. With home /home/a, the path /home/a becomes
// ~, /home/a/bin becomes ~/bin, and /home/ab stays as it is. An empty home or / shortens nothing.
std::string installTitle(const std::optional<std::string>& directory,
                         const std::optional<std::string>& home) {
  if (!directory) return "安装 orvane 命令…";
  std::string shown = *directory;
  if (home && !home->empty() && *home != "/") {
    if (shown == *home) {
      shown = "~";
    } else if (shown.starts_with(*home + "/")) {
      // The substring keeps the separator, so /home/a/bin gives "~" + "/bin".
      shown = "~" + shown.substr(home->size());
    }
  }
  return "安装到 " + shown + "…";
}

}  // namespace

AutomationPresentation AutomationPresentation::make(const SettingsFeature::State& state,
                                                    std::chrono::system_clock::time_point now,
                                                    const std::optional<std::string>& home) {
  AutomationPresentation presentation;
  presentation.notice = state.automationNotice;
  if (!state.automation) return presentation;
  const AutomationEntriesSnapshot& snapshot = *state.automation;
  const bool busy = state.isPerformingAutomationSetup;
  namespace Text = AutomationStatusText;

  Entries entries;
  entries.commandLineEnabled = isEnabled(snapshot, AutomationEntry::commandLine);
  entries.toolStatus = Text::commandLineToolSummary(snapshot);
  entries.installTitle = installTitle(snapshot.linkDirectory, home);
  // Installing needs a bundled tool to link to and no existing install. NotInstalled and Other
  // allow it; LinkedToBundledTool and Standalone do not.
  const auto& tool = snapshot.commandLineTool;
  // One setup step at a time: two privileged helpers must never race.
  entries.canInstall = snapshot.bundledTool.has_value() &&
                       !tool.is<CommandLineToolStatus::LinkedToBundledTool>() &&
                       !tool.is<CommandLineToolStatus::Standalone>() && !busy;
  // Only a link to the bundled tool can be uninstalled. A standalone install or a link to
  // something else is left alone.
  entries.canUninstall = tool.is<CommandLineToolStatus::LinkedToBundledTool>() && !busy;
  entries.commandLineActivity = Text::activitySummary(snapshot, AutomationEntry::commandLine, now);
  entries.endpoint = Text::endpointSummary(snapshot);

  entries.mcpEnabled = isEnabled(snapshot, AutomationEntry::mcp);
  entries.mcpActivity = Text::activitySummary(snapshot, AutomationEntry::mcp, now);
  entries.claudeDesktopStatus = Text::registrationSummary(snapshot, MCPClient::claudeDesktop);
  const auto desktop = snapshot.registrations.find(MCPClient::claudeDesktop);
  // A client with no registration record counts as registrable. An unreadable configuration or a
  // client that is not installed blocks the button.
  const bool desktopRegistrable =
      desktop == snapshot.registrations.end() ||
      !(desktop->second.is<MCPClientRegistration::Unreadable>() ||
        desktop->second.is<MCPClientRegistration::ClientNotInstalled>());
  // Registering also needs a launch command to write into the client's configuration.
  entries.canRegisterClaudeDesktop = snapshot.launch.has_value() && desktopRegistrable && !busy;
  entries.claudeCodeStatus = Text::registrationSummary(snapshot, MCPClient::claudeCode);
  entries.claudeCodeCommand = Text::claudeCodeCommand(snapshot);
  entries.claudeDesktopSnippet = Text::claudeDesktopSnippet(snapshot);
  presentation.entries = std::move(entries);
  return presentation;
}

}  // namespace orvane
