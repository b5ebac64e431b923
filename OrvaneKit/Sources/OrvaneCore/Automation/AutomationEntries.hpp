#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationActivityStore.hpp"
#include "OrvaneCore/Automation/AutomationEntriesSnapshot.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/AutomationPreferencesPort.hpp"
#include "OrvaneCore/Automation/AutomationRoute.hpp"
#include "OrvaneCore/Automation/CommandLineToolInstallerPort.hpp"
#include "OrvaneCore/Automation/CommandLineToolStatus.hpp"
#include "OrvaneCore/Automation/ControlEndpointStatus.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Automation/MCPClientRegistryPort.hpp"
#include "OrvaneCore/Automation/MCPServerLaunch.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/OwnedThreads.hpp"
#include "OrvaneCore/Concurrency/Subscribers.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The state of the two automation entry points that other programs use, the
// command line and MCP: whether each is switched on, the calls recorded for
// them, the control socket's status, the tool's installation and its MCP
// registration with AI clients. It owns no file or setting: everything goes
// through the five ports it is built with, asked afresh on every call.
//
// Shared by reference; every member may be called from any thread at once.
// Each activity subscriber has an observer thread of its own, stopped when its
// stream ends and joined at the latest when the entries are destroyed.
class AutomationEntries final {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;

  AutomationEntries(std::shared_ptr<AutomationPreferencesPort> preferences,
                    std::shared_ptr<AutomationActivityStore> store,
                    std::shared_ptr<CrossProcessSignalPort> signals,
                    std::shared_ptr<CommandLineToolInstallerPort> installer,
                    std::shared_ptr<MCPClientRegistryPort> registry, AutomationRoute route,
                    Now now);
  AutomationEntries(const AutomationEntries&) = delete;
  AutomationEntries& operator=(const AutomationEntries&) = delete;

  bool isEnabled(AutomationEntry entry) const;
  void setEnabled(AutomationEntry entry, bool enabled);
  // Throws AutomationError::entryDisabled for a switched-off entry.
  void ensureEnabled(AutomationEntry entry) const;

  // Records a call made through `entry` with this process's route and the
  // current date, hands the new activity to this process's subscribers and
  // signals automationActivityChanged to the others. Never fails: when the
  // store cannot record, the stored activity is handed on instead.
  void record(AutomationEntry entry, std::string_view operation, bool succeeded);

  // The stored activity.
  AutomationActivity activity() const;

  // The current activity at once, then the activity after every call
  // recorded here and a fresh read after every call the other program
  // records. A slow reader sees only the latest. Ends when the stream is
  // destroyed or cancelled.
  AsyncStream<AutomationActivity> activityUpdates();

  void setEndpoint(ControlEndpointStatus endpoint);
  ControlEndpointStatus endpoint() const;

  // Everything the settings window shows. Never fails.
  AutomationEntriesSnapshot snapshot() const;

  // The installer's operations; their errors pass through.
  void installCommandLineTool();
  void uninstallCommandLineTool();

  // Registers the tool's MCP server with the client, launched by the rule of
  // launch(). Throws AutomationSetupError::noCommandLineTool when no tool
  // can be named; the registry's errors pass through.
  void registerMCP(MCPClient client);

  // The installed tool when it can be started, else the one inside the
  // application, with the argument "mcp"; absent when there is neither.
  static std::optional<MCPServerLaunch> launch(const CommandLineToolStatus& tool,
                                               const std::optional<std::string>& bundledTool);

 private:
  struct State {
    std::mutex mutex;
    ControlEndpointStatus endpoint = ControlEndpointStatus::off();
  };

  std::shared_ptr<AutomationPreferencesPort> preferences_;
  std::shared_ptr<AutomationActivityStore> store_;
  std::shared_ptr<CrossProcessSignalPort> signals_;
  std::shared_ptr<CommandLineToolInstallerPort> installer_;
  std::shared_ptr<MCPClientRegistryPort> registry_;
  AutomationRoute route_;
  Now now_;
  std::shared_ptr<State> state_;
  // Held from each read or record of the activity to the yields it feeds, so
  // that no subscriber is handed an older activity after a newer one.
  std::shared_ptr<std::mutex> delivery_;
  Subscribers<AutomationActivity> subscribers_;
  // Last, so that the observers stop before the subscribers' streams end.
  OwnedThreads observers_;
};

}  // namespace orvane
