/*
 * Builds the sample automation state for previews. previewSnapshot makes it once, on first use,
 * through an immediately invoked lambda held in a function-local static. previewValue returns a
 * client whose snapshot returns that sample, whose activity stream starts from its activity, and
 * whose changes do nothing. Because nothing writes to the sample, repeated reads always agree.
 */
#include "OrvaneFeatures/Dependencies/AutomationEntriesClient.hpp"

#include <chrono>
#include <vector>

namespace orvane {

const AutomationEntriesSnapshot& AutomationEntriesClient::previewSnapshot() {
  static const AutomationEntriesSnapshot snapshot = [] {
    AutomationEntriesSnapshot sample;
    sample.enabled = {{AutomationEntry::commandLine, true}, {AutomationEntry::mcp, true}};
    // The last call has a fixed time in seconds, so every build of the sample gives the same
    // snapshot.
    sample.activity.commandLine.lastCall =
        AutomationCall{AutomationEntry::commandLine, "status", true, AutomationRoute::direct,
                       std::chrono::sys_seconds{std::chrono::seconds{1792000000}}};
    sample.activity.commandLine.count = 12;
    // The places of the Linux install: the data directory, the link on the
    // user's PATH and the tool beside the application.
    sample.endpoint = ControlEndpointStatus::listening("~/.local/share/OrvaneRuzezuv/control.sock");
    sample.commandLineTool = CommandLineToolStatus::linkedToBundledTool("/usr/local/bin/orvane");
    sample.bundledTool = "/usr/lib/orvane-ruzezuv/orvane";
    sample.linkDirectory = "/usr/local/bin";
    // The two MCP clients show two different registration states: one not registered, and one
    // whose client is not installed.
    sample.registrations = {{MCPClient::claudeDesktop, MCPClientRegistration::notRegistered()},
                            {MCPClient::claudeCode, MCPClientRegistration::clientNotInstalled()}};
    sample.launch = MCPServerLaunch{"/usr/local/bin/orvane", {"mcp"}};
    return sample;
  }();
  return snapshot;
}

AutomationEntriesClient AutomationEntriesClient::previewValue() {
  return {
      .snapshot = [] { return std::optional<AutomationEntriesSnapshot>(previewSnapshot()); },
      .activityUpdates =
          [] {
            return openSampleStream<AutomationActivity>(
                std::vector<AutomationActivity>{previewSnapshot().activity});
          },
      .setEnabled = [](AutomationEntry, bool) {},
      .installCommandLineTool = [] {},
      .uninstallCommandLineTool = [] {},
      .registerMCP = [](MCPClient) {},
  };
}

}  // namespace orvane
