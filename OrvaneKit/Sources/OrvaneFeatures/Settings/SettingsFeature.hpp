#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationEntriesSnapshot.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Dependencies/AppUpdateSnapshot.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane {

// Included where the feature is built, not here: the views that include
// this header need none of the clients.
struct Dependencies;

// The settings window: launch at login and the two display settings, the
// self-update, the automation entry points (command line, MCP) with the
// tool's link and the MCP registration, and the experimental custom-firmware
// switch, which turns on only after its risk is acknowledged.
//
// The root holds one State for the life of the process; the window only
// shows it. Its Task (sent by the window each time it is shown) loads the
// update, login and automation state and follows the automation activity
// until the window cancels it.
class SettingsFeature {
 public:
  // The tabs; a tab's raw value is its title.
  enum class Tab { general, updates, automation, labs };
  static constexpr std::array<Tab, 4> kAllTabs{Tab::general, Tab::updates, Tab::automation,
                                               Tab::labs};
  // "通用", "更新", "自动化", "实验性功能".
  static std::string_view rawValue(Tab tab);
  // Exactly one of the four titles, byte for byte; none for any other text.
  static std::optional<Tab> tabFromRawValue(std::string_view text);

  // The outcome line of an automation setup step or a copy.
  struct AutomationNotice {
    std::string text;
    bool isError = false;
    friend bool operator==(const AutomationNotice&, const AutomationNotice&) = default;
  };

  struct State {
    Tab tab = Tab::general;
    // The shared user settings; every holder sees a write at once.
    SharedSetting customFirmwareEnabled;
    SharedSetting showMainWindowAtLaunch;
    SharedSetting showBatteryInMenuBar;
    AppUpdateSnapshot update = AppUpdateSnapshot::unavailable();
    // As last read or last requested.
    bool launchAtLogin = false;
    // The system's description of the last refused login change.
    std::optional<std::string> loginItemError;
    bool isConfirmingCustomFirmware = false;  // the risk sheet is up
    bool riskAcknowledged = false;
    std::optional<AutomationEntriesSnapshot> automation;
    std::optional<AutomationNotice> automationNotice;
    bool isPerformingAutomationSetup = false;

    // Over settings of its own that read their defaults: previews and tests.
    State();
    // Bound to the application's settings.
    explicit State(const UserSettings& settings);

    friend bool operator==(const State&, const State&) = default;
  };

  struct SnapshotLoaded {
    AppUpdateSnapshot snapshot;
    bool launchAtLogin = false;
  };
  struct AutomaticallyChecksChanged {
    bool on = false;
  };
  struct AutomaticallyDownloadsChanged {
    bool on = false;
  };
  struct LaunchAtLoginChanged {
    bool on = false;
  };
  // The login change was refused: the system's description and the state it
  // reports afterwards.
  struct LoginItemFailed {
    std::string message;
    bool actual = false;
  };
  struct CustomFirmwareToggled {
    bool on = false;
  };
  struct AutomationLoaded {
    std::optional<AutomationEntriesSnapshot> snapshot;
  };
  struct AutomationActivityChanged {
    AutomationActivity activity;
  };
  struct AutomationEntryToggled {
    AutomationEntry entry = AutomationEntry::commandLine;
    bool on = false;
  };
  struct RegisterMCPTapped {
    MCPClient client = MCPClient::claudeDesktop;
  };
  struct AutomationSetupFinished {
    AutomationNotice notice;
  };
  // The view put a text on the clipboard: "注册命令" or "JSON 配置".
  struct AutomationCopied {
    std::string label;
  };
  struct Task {};
  struct CheckForUpdatesTapped {};
  struct ConfirmCustomFirmwareTapped {};
  struct CancelCustomFirmwareTapped {};
  struct InstallCommandLineToolTapped {};
  struct UninstallCommandLineToolTapped {};

  using Action = std::variant<BindingAction<State>, SnapshotLoaded, AutomaticallyChecksChanged,
                              AutomaticallyDownloadsChanged, LaunchAtLoginChanged, LoginItemFailed,
                              CustomFirmwareToggled, AutomationLoaded, AutomationActivityChanged,
                              AutomationEntryToggled, RegisterMCPTapped, AutomationSetupFinished,
                              AutomationCopied, Task, CheckForUpdatesTapped,
                              ConfirmCustomFirmwareTapped, CancelCustomFirmwareTapped,
                              InstallCommandLineToolTapped, UninstallCommandLineToolTapped>;

  // The warning a tab shows under its switches while the last change of one
  // of `settings` (the first that failed, in order) could not be stored:
  // the change holds for this run only. None while every change was stored.
  static std::optional<std::string> saveFailureNotice(
      std::initializer_list<const SharedSetting*> settings);

  // The success lines of the setup steps.
  static constexpr std::string_view kInstalledText =
      "已安装 orvane 命令，新开的终端窗口里可以直接使用";
  static constexpr std::string_view kUninstalledText = "已移除 orvane 命令的链接";
  // "已添加到 Claude Desktop，重启它后生效".
  static std::string registeredText(MCPClient client);

  explicit SettingsFeature(std::shared_ptr<const Dependencies> dependencies);

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);

  E task() const;
  // Reads the update snapshot, then the login item, and sends SnapshotLoaded.
  E reload(std::function<void()> first) const;
  E launchAtLoginChanged(State& state, bool on) const;
  E reloadAutomation() const;
  // One setup step: runs `operation` and reports its notice.
  E setup(State& state, std::function<void()> operation, std::string successText) const;

  std::shared_ptr<const Dependencies> dependencies_;
};

// A summary of the state for test reports.
void to_json(Json& json, const SettingsFeature::State& state);

}  // namespace orvane

// A tab hashes as its raw value.
template <>
struct std::hash<orvane::SettingsFeature::Tab> {
  std::size_t operator()(orvane::SettingsFeature::Tab tab) const noexcept {
    return std::hash<std::string_view>{}(orvane::SettingsFeature::rawValue(tab));
  }
};
