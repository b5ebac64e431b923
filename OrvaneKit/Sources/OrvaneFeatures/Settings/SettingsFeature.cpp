/*
 * Runs the settings window's state machine. reduce combines the binding reducer with core. For
 * each action, core updates State and returns effects, which call the dependency clients and
 * report back only by sending actions. Every one-shot effect checks its stop token after its
 * blocking calls and sends nothing once a stop has been requested. task() starts the first loads
 * and the activity stream. An automation setup raises isPerformingAutomationSetup until
 * AutomationSetupFinished lowers it and reloads the snapshot.
 */
#include "OrvaneFeatures/Settings/SettingsFeature.hpp"

#include <exception>
#include <future>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvaneFeatures/Support/Result.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

// A SharedSetting tied to the key's name and holding its default value, used by the default State.
SharedSetting detached(const UserSettingKey& key) {
  return SharedSetting::detached(std::string(key.key), key.defaultValue);
}

}  // namespace

// The tab names double as the tabs' raw text, and tabFromRawValue maps them back.
std::string_view SettingsFeature::rawValue(Tab tab) {
  switch (tab) {
    case Tab::general:
      return "通用";
    case Tab::updates:
      return "更新";
    case Tab::automation:
      return "自动化";
    case Tab::labs:
      return "实验性功能";
  }
  // Reached only for a value outside the four enumerators.
  return "通用";
}

// Searches kAllTabs in order; for example, "更新" gives updates, and unknown text gives none.
std::optional<SettingsFeature::Tab> SettingsFeature::tabFromRawValue(std::string_view text) {
  for (const Tab tab : kAllTabs) {
    if (rawValue(tab) == text) return tab;
  }
  return std::nullopt;
}

std::string SettingsFeature::registeredText(MCPClient client) {
  return "已添加到 " + std::string(displayName(client)) + "，重启它后生效";
}

// The first setting in the order given whose save failed decides the message; failures of later
// settings are not reported.
std::optional<std::string> SettingsFeature::saveFailureNotice(
    std::initializer_list<const SharedSetting*> settings) {
  for (const SharedSetting* setting : settings) {
    if (auto failure = setting->saveFailure()) {
      return "设置没有保存，下次启动时会恢复原来的值：" + *failure;
    }
  }
  return std::nullopt;
}

SettingsFeature::State::State()
    : customFirmwareEnabled(detached(UserSettings::kExperimentalCustomFirmware)),
      showMainWindowAtLaunch(detached(UserSettings::kShowMainWindowAtLaunch)),
      showBatteryInMenuBar(detached(UserSettings::kShowBatteryInMenuBar)) {}

// The three switches come from the given UserSettings instead of detached defaults.
SettingsFeature::State::State(const UserSettings& settings)
    : customFirmwareEnabled(settings.experimentalCustomFirmware),
      showMainWindowAtLaunch(settings.showMainWindowAtLaunch),
      showBatteryInMenuBar(settings.showBatteryInMenuBar) {}

SettingsFeature::SettingsFeature(std::shared_ptr<const Dependencies> dependencies)
    : dependencies_(std::move(dependencies)) {}

SettingsFeature::E SettingsFeature::reduce(State& state, const Action& action) {
  // bindingReducer handles BindingAction's writes, which is why core's branch for that action
  // returns no effect.
  return combine(state, action, bindingReducer<State>(),
                 [this](State& s, const Action& a) { return core(s, a); });
}

SettingsFeature::E SettingsFeature::core(State& state, const Action& action) {
  // The effects capture copies of the client functions and never this, so they do not depend on
  // the feature after core returns.
  const auto& updates = dependencies_->appUpdateClient;
  const auto& automation = dependencies_->automationEntriesClient;
  return std::visit(
      Overloaded{
          [&](const BindingAction<State>&) -> E { return {}; },
          [&](const Task&) { return task(); },
          [&](const SnapshotLoaded& loaded) -> E {
            state.update = loaded.snapshot;
            state.launchAtLogin = loaded.launchAtLogin;
            return {};
          },
          [&](const AutomaticallyChecksChanged& changed) {
            // The state changes first so the switch moves at once. reload then writes the setting
            // and sends a snapshot that replaces these values with what the client reports.
            state.update.automaticallyChecks = changed.on;
            // Downloading needs checking: both go off together.
            if (!changed.on) state.update.automaticallyDownloads = false;
            return reload([setChecks = updates.setAutomaticallyChecks,
                           setDownloads = updates.setAutomaticallyDownloads, on = changed.on] {
              setChecks(on);
              if (!on) setDownloads(false);
            });
          },
          [&](const AutomaticallyDownloadsChanged& changed) {
            state.update.automaticallyDownloads = changed.on;
            // This effect only writes. No snapshot follows, so the state keeps the value set here.
            return E::run([setDownloads = updates.setAutomaticallyDownloads, on = changed.on](
                              Send<Action>, std::stop_token) { setDownloads(on); });
          },
          [&](const CheckForUpdatesTapped&) { return reload(updates.checkForUpdates); },
          [&](const LaunchAtLoginChanged& changed) {
            return launchAtLoginChanged(state, changed.on);
          },
          [&](const LoginItemFailed& failed) -> E {
            state.loginItemError = failed.message;
            // actual is the login item's state read after the failure, so the switch shows what
            // really holds rather than what was asked for.
            state.launchAtLogin = failed.actual;
            return {};
          },
          [&](const CustomFirmwareToggled& toggled) -> E {
            if (toggled.on) {
              // Every turn-on asks again, with the acknowledgement cleared.
              state.riskAcknowledged = false;
              state.isConfirmingCustomFirmware = true;
            } else {
              // Turning the option off needs no confirmation and writes the setting at once.
              state.customFirmwareEnabled.set(false);
            }
            return {};
          },
          [&](const ConfirmCustomFirmwareTapped&) -> E {
            // Nothing in core sets riskAcknowledged to true, so until a binding does, the tap is
            // ignored and the confirmation stays open.
            if (!state.riskAcknowledged) return {};
            state.customFirmwareEnabled.set(true);
            state.isConfirmingCustomFirmware = false;
            return {};
          },
          [&](const CancelCustomFirmwareTapped&) -> E {
            // Cancelling leaves customFirmwareEnabled as it was.
            state.isConfirmingCustomFirmware = false;
            state.riskAcknowledged = false;
            return {};
          },
          [&](const AutomationLoaded& loaded) -> E {
            state.automation = loaded.snapshot;
            return {};
          },
          [&](const AutomationActivityChanged& changed) -> E {
            // An activity before the first snapshot is dropped: the snapshot
            // carries the stored activity.
            if (state.automation) state.automation->activity = changed.activity;
            return {};
          },
          [&](const AutomationEntryToggled& toggled) {
            // Before the first snapshot, only the write happens, and the snapshot the effect sends
            // fills the state.
            if (state.automation) state.automation->enabled[toggled.entry] = toggled.on;
            return E::run([setEnabled = automation.setEnabled, snapshot = automation.snapshot,
                           entry = toggled.entry,
                           on = toggled.on](Send<Action> send, std::stop_token stop) {
              setEnabled(entry, on);
              auto loaded = snapshot();
              if (stop.stop_requested()) return;
              send(AutomationLoaded{std::move(loaded)});
            });
          },
          [&](const InstallCommandLineToolTapped&) {
            return setup(state, automation.installCommandLineTool, std::string(kInstalledText));
          },
          [&](const UninstallCommandLineToolTapped&) {
            return setup(state, automation.uninstallCommandLineTool, std::string(kUninstalledText));
          },
          [&](const RegisterMCPTapped& tapped) {
            return setup(
                state,
                [registerMCP = automation.registerMCP, client = tapped.client] {
                  registerMCP(client);
                },
                registeredText(tapped.client));
          },
          [&](const AutomationSetupFinished& finished) {
            // This clears the flag that disables every setup button while a setup runs.
            state.isPerformingAutomationSetup = false;
            state.automationNotice = finished.notice;
            // The tab shows the link and registrations as they now are.
            return reloadAutomation();
          },
          [&](const AutomationCopied& copied) -> E {
            // The copied item's label is appended to "已复制", and the notice is not marked as an
            // error.
            state.automationNotice = AutomationNotice{"已复制" + copied.label, false};
            return {};
          },
      },
      action);
}

// Merges three effects: update and login state, the automation snapshot, and the activity stream.
// The stream sends one action per update until next returns no value.
SettingsFeature::E SettingsFeature::task() const {
  const auto& automation = dependencies_->automationEntriesClient;
  auto load = E::run([snapshot = dependencies_->appUpdateClient.snapshot,
                      isEnabled = dependencies_->loginItemClient.isEnabled](Send<Action> send,
                                                                            std::stop_token stop) {
    // The two reads run side by side.
    auto login = std::async(std::launch::async,
                            TaskContext::bindCurrent([isEnabled] { return isEnabled(); }));
    // The update snapshot is read on this thread while the login state is read on the async one.
    AppUpdateSnapshot update = snapshot();
    // get() waits for the login read and rethrows anything that read threw.
    const bool launchAtLogin = login.get();
    // Stopping is checked only after both reads, so a stopped effect still finishes its reads but
    // sends nothing.
    if (stop.stop_requested()) return;
    send(SnapshotLoaded{std::move(update), launchAtLogin});
  });
  auto follow = E::run(
      [activityUpdates = automation.activityUpdates](Send<Action> send, std::stop_token stop) {
        auto stream = activityUpdates();
        while (auto activity = stream.next(stop))
          send(AutomationActivityChanged{std::move(*activity)});
      });
  return E::merge(std::move(load), reloadAutomation(), std::move(follow));
}

// Runs first, then reads both values one after the other, so the snapshot reflects the change. If
// first throws, nothing after it runs and no snapshot is sent.
SettingsFeature::E SettingsFeature::reload(std::function<void()> first) const {
  return E::run([first = std::move(first), snapshot = dependencies_->appUpdateClient.snapshot,
                 isEnabled = dependencies_->loginItemClient.isEnabled](Send<Action> send,
                                                                       std::stop_token stop) {
    first();
    AppUpdateSnapshot update = snapshot();
    const bool launchAtLogin = isEnabled();
    if (stop.stop_requested()) return;
    send(SnapshotLoaded{std::move(update), launchAtLogin});
  });
}

SettingsFeature::E SettingsFeature::launchAtLoginChanged(State& state, bool on) const {
  // The switch moves at once; a refusal moves it back.
  state.launchAtLogin = on;
  state.loginItemError.reset();
  return E::run([setEnabled = dependencies_->loginItemClient.setEnabled,
                 isEnabled = dependencies_->loginItemClient.isEnabled,
                 on](Send<Action> send, std::stop_token stop) {
    std::string message;
    try {
      // Success sends nothing, because the switch already shows on.
      setEnabled(on);
      return;
    } catch (const CancellationError&) {
      // Cancellation is rethrown instead of being shown as a login-item error.
      throw;
    } catch (const std::exception& error) {
      // The login item's own description: for the autostart file that is a
      // storage error of ours, whose what() is a description for logs.
      message = userFacingMessage(error);
    }
    // The state is read after the failure, so the switch returns to the real state, which need not
    // be the opposite of on.
    const bool actual = isEnabled();
    if (stop.stop_requested()) return;
    send(LoginItemFailed{std::move(message), actual});
  });
}

SettingsFeature::E SettingsFeature::reloadAutomation() const {
  return E::run([snapshot = dependencies_->automationEntriesClient.snapshot](Send<Action> send,
                                                                             std::stop_token stop) {
    auto loaded = snapshot();
    if (stop.stop_requested()) return;
    send(AutomationLoaded{std::move(loaded)});
  });
}

SettingsFeature::E SettingsFeature::setup(State& state, std::function<void()> operation,
                                          std::string successText) const {
  // Setting this before the effect runs turns off every setup button until AutomationSetupFinished
  // arrives.
  state.isPerformingAutomationSetup = true;
  // Clearing the notice keeps the result of the last setup from showing while this one runs.
  state.automationNotice.reset();
  return E::run([operation = std::move(operation), successText = std::move(successText)](
                    Send<Action> send, std::stop_token stop) {
    // An Error in outcome becomes an error notice with its user-facing message; otherwise the
    // success text is shown as a plain notice.
    const auto outcome = resultOf(operation);
    // The operation has already run by this point; a stop only keeps its outcome from being
    // reported.
    if (stop.stop_requested()) return;
    if (const auto* error = std::get_if<Error>(&outcome)) {
      send(AutomationSetupFinished{AutomationNotice{error->userFacingMessage(), true}});
    } else {
      send(AutomationSetupFinished{AutomationNotice{successText, false}});
    }
  });
}

// Writes the tab as its raw text, the three settings by value, and update as six fields, with
// lastCheck reduced to hasLastCheck. loginItemError, automation and automationNotice appear only
// when present.
void to_json(Json& json, const SettingsFeature::State& state) {
  json = Json::object();
  json["tab"] = SettingsFeature::rawValue(state.tab);
  json["customFirmwareEnabled"] = state.customFirmwareEnabled.value();
  json["showMainWindowAtLaunch"] = state.showMainWindowAtLaunch.value();
  json["showBatteryInMenuBar"] = state.showBatteryInMenuBar.value();
  json["update"] = {{"isAvailable", state.update.isAvailable},
                    {"automaticallyChecks", state.update.automaticallyChecks},
                    {"automaticallyDownloads", state.update.automaticallyDownloads},
                    {"canCheckNow", state.update.canCheckNow},
                    {"hasLastCheck", state.update.lastCheck.has_value()},
                    {"version", state.update.version}};
  json["launchAtLogin"] = state.launchAtLogin;
  if (state.loginItemError) json["loginItemError"] = *state.loginItemError;
  json["isConfirmingCustomFirmware"] = state.isConfirmingCustomFirmware;
  json["riskAcknowledged"] = state.riskAcknowledged;
  if (state.automation) {
    Json enabled = Json::object();
    // Switches are keyed by toString(entry), and activity goes through its own JSON conversion.
    for (const auto& [entry, on] : state.automation->enabled) enabled[toString(entry)] = on;
    json["automation"] = {{"enabled", enabled}, {"activity", state.automation->activity}};
  }
  if (state.automationNotice) {
    json["automationNotice"] = {{"text", state.automationNotice->text},
                                {"isError", state.automationNotice->isError}};
  }
  json["isPerformingAutomationSetup"] = state.isPerformingAutomationSetup;
}

}  // namespace orvane
