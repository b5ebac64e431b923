/*
 * Gates, records and reports calls through the automation entry points by combining injected
 * ports. Preferences say which entries are on, the activity store keeps the call counts, and
 * cross-process signals tell the other program about new activity. The installer and registry
 * handle the command-line tool and MCP registration. record() and the activity stream share one
 * delivery mutex, so stored activity reaches subscribers in the order it was read. The control
 * endpoint status is the only state held here, and it has its own mutex.
 */
#include "OrvaneCore/Automation/AutomationEntries.hpp"

#include <algorithm>
#include <exception>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

// The delivery mutex is held through a shared pointer so that the observer threads started by
// activityUpdates can keep it.
AutomationEntries::AutomationEntries(std::shared_ptr<AutomationPreferencesPort> preferences,
                                     std::shared_ptr<AutomationActivityStore> store,
                                     std::shared_ptr<CrossProcessSignalPort> signals,
                                     std::shared_ptr<CommandLineToolInstallerPort> installer,
                                     std::shared_ptr<MCPClientRegistryPort> registry,
                                     AutomationRoute route, Now now)
    : preferences_(std::move(preferences)),
      store_(std::move(store)),
      signals_(std::move(signals)),
      installer_(std::move(installer)),
      registry_(std::move(registry)),
      route_(route),
      now_(std::move(now)),
      state_(std::make_shared<State>()),
      delivery_(std::make_shared<std::mutex>()) {}

bool AutomationEntries::isEnabled(AutomationEntry entry) const {
  return preferences_->isEnabled(entry);
}

void AutomationEntries::setEnabled(AutomationEntry entry, bool enabled) {
  preferences_->setEnabled(entry, enabled);
}

void AutomationEntries::ensureEnabled(AutomationEntry entry) const {
  if (!isEnabled(entry)) throw AutomationError::entryDisabled(entry);
}

void AutomationEntries::record(AutomationEntry entry, std::string_view operation, bool succeeded) {
  // The route and the time come from this process, not from the caller.
  const AutomationCall call{entry, std::string(operation), succeeded, route_, now_()};
  {
    std::lock_guard delivery(*delivery_);
    AutomationActivity activity;
    try {
      // A failing store still leads to a broadcast: subscribers get whatever a fresh load returns.
      activity = store_->record(call);
    } catch (const std::exception&) {
      // Recording never fails its caller: subscribers get what is stored.
      activity = store_->load();
    }
    subscribers_.broadcast(activity);
  }
  // Posted after the lock is released, whether or not storing succeeded, so the other program
  // rereads the store.
  signals_->post(CrossProcessSignal::automationActivityChanged);
}

AutomationActivity AutomationEntries::activity() const { return store_->load(); }

AsyncStream<AutomationActivity> AutomationEntries::activityUpdates() {
  auto [stream, continuation] =
      AsyncStream<AutomationActivity>::make(BufferingPolicy::bufferingNewest(1));
  std::stop_source observing;
  // The callback registered with the continuation requests stop on observing, which is the stop
  // source the observer loop below runs under.
  subscribers_.add(continuation, [observing]() mutable { observing.request_stop(); });
  // Observe before the first read: a call the other program records while
  // the store is read is then followed by a fresh read, never lost.
  auto observation = signals_->observe(CrossProcessSignal::automationActivityChanged);
  {
    std::lock_guard delivery(*delivery_);
    // The first value is yielded under the delivery lock, so it cannot arrive after a newer value
    // from record().
    continuation.yield(store_->load());
  }

  observers_.start(
      // An init-capture: clang 14 cannot capture a structured binding by name.
      [store = store_, delivery = delivery_, continuation = continuation,
       observation = std::make_shared<AsyncStream<CrossProcessSignalPort::Element>>(
           std::move(observation))](std::stop_token stop) {
        while (!stop.stop_requested()) {
          std::optional<CrossProcessSignalPort::Element> element;
          try {
            element = observation->next(stop);
          } catch (const CancellationError&) {
            break;
          }
          // An ended signal feed or a stop ends the loop; otherwise each signal triggers a full
          // reload, since the signal carries no data.
          if (!element || stop.stop_requested()) break;
          std::lock_guard lock(*delivery);
          continuation.yield(store->load());
        }
      },
      observing);
  return std::move(stream);
}

void AutomationEntries::setEndpoint(ControlEndpointStatus endpoint) {
  std::lock_guard lock(state_->mutex);
  state_->endpoint = std::move(endpoint);
}

ControlEndpointStatus AutomationEntries::endpoint() const {
  std::lock_guard lock(state_->mutex);
  return state_->endpoint;
}

AutomationEntriesSnapshot AutomationEntries::snapshot() const {
  AutomationEntriesSnapshot snapshot;
  snapshot.commandLineTool = installer_->status();
  for (MCPClient client : kAllMCPClients) {
    snapshot.registrations.insert_or_assign(client, registry_->status(client));
  }
  for (AutomationEntry entry : kAllAutomationEntries) {
    snapshot.enabled.insert_or_assign(entry, isEnabled(entry));
  }
  snapshot.activity = store_->load();
  snapshot.endpoint = endpoint();
  snapshot.bundledTool = installer_->bundledTool();
  snapshot.linkDirectory = installer_->linkDirectory();
  // launch is derived from the tool status and bundled path already in the snapshot, so the three
  // agree.
  snapshot.launch = launch(snapshot.commandLineTool, snapshot.bundledTool);
  return snapshot;
}

void AutomationEntries::installCommandLineTool() { installer_->install(); }

void AutomationEntries::uninstallCommandLineTool() { installer_->uninstall(); }

void AutomationEntries::registerMCP(MCPClient client) {
  const auto tool = installer_->status();
  auto command = launch(tool, installer_->bundledTool());
  if (!command) throw AutomationSetupError::noCommandLineTool();
  registry_->registerServer(client, *command);
}

std::optional<MCPServerLaunch> AutomationEntries::launch(
    const CommandLineToolStatus& tool, const std::optional<std::string>& bundledTool) {
  // Prefers the installed tool's usable path, then the bundled tool; for example, with no usable
  // link but a bundled path P, the launch is P with the single argument mcp.
  auto command = tool.usablePath();
  if (!command) command = bundledTool;
  if (!command) return std::nullopt;
  return MCPServerLaunch{std::move(*command), {"mcp"}};
}

}  // namespace orvane
