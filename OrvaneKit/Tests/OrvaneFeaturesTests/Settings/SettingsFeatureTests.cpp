/*
 * Drives SettingsFeature through a TestStore, where each send or receive gives the exact state
 * change expected. Client stubs in Dependencies record their calls in a CallLog, or block on a
 * Reply so the test decides when a result arrives. The tests cover defaults and stored settings,
 * tab names, bindings, the load task with its activity subscription, the update and login
 * switches, and save-failure notices. They also cover the custom firmware confirmation sheet,
 * automation switches and setup steps, and which automation controls take input. feature() copies
 * dependencies when it is called, so each stub must be set before the store is built.
 */
#include "OrvaneFeatures/Settings/SettingsFeature.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/InMemoryPreferencesStore.hpp"
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"
#include "OrvaneFeatures/Settings/AutomationPresentation.hpp"
#include "Settings/SettingsFeatureTestStore.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane::testing::settingsfeature {
namespace {

using F = SettingsFeature;
using S = F::State;

// The command line is switched on, no MCP switch is stored, the tool is not installed, and the
// launch command is the bundled tool with the mcp argument, so both copy texts can be built.
AutomationEntriesSnapshot sampleSnapshot() {
  AutomationEntriesSnapshot snapshot;
  snapshot.enabled = {{AutomationEntry::commandLine, true}};
  snapshot.commandLineTool = CommandLineToolStatus::notInstalled();
  snapshot.bundledTool = "/usr/lib/orvane-ruzezuv/orvane";
  snapshot.launch = MCPServerLaunch{"/usr/lib/orvane-ruzezuv/orvane", {"mcp"}};
  return snapshot;
}

AutomationActivity activityOf(int count) {
  AutomationActivity activity;
  activity.commandLine.count = count;
  return activity;
}

// feature() wraps a copy of dependencies in a shared pointer, so stubs changed after a store is
// built are not seen by that store.
class SettingsFeatureTest : public ::testing::Test {
 protected:
  F feature() const { return F(std::make_shared<const Dependencies>(dependencies)); }

  testing::FailOnIssues failOnIssues;
  Dependencies dependencies;
  testing::config::CallLog calls;
};

// MARK: State and tabs

TEST(SettingsState, ANewStateReadsTheDefaultsAndTheStoredSettings) {
  // A default state shows the general tab, has custom firmware off, and has no automation snapshot
  // or notice until the task loads one.
  const S fresh;
  EXPECT_EQ(fresh.tab, F::Tab::general);
  EXPECT_FALSE(fresh.customFirmwareEnabled.value());
  EXPECT_TRUE(fresh.showMainWindowAtLaunch.value());
  EXPECT_TRUE(fresh.showBatteryInMenuBar.value());
  EXPECT_EQ(fresh.update.version, "—");
  EXPECT_FALSE(fresh.automation);
  EXPECT_FALSE(fresh.automationNotice);
  EXPECT_EQ(fresh, S());
  // A state built from in-memory settings equals the default state, so the default state reads the
  // same defaults.
  EXPECT_EQ(S(UserSettings::inMemory()), S());

  auto store = std::make_shared<InMemoryPreferencesStore>();
  store->setValue("showBatteryInMenuBar", Json(false));
  // A value already in the preferences store wins over the default.
  const S stored{UserSettings(store)};
  EXPECT_FALSE(stored.showBatteryInMenuBar.value());

  const UserSettings settings(store);
  // Both states share the same setting through settings, so a change made through first is seen
  // through second and written to the store at once.
  S first(settings);
  const S second(settings);
  first.showMainWindowAtLaunch.set(false);
  EXPECT_FALSE(second.showMainWindowAtLaunch.value());
  EXPECT_EQ(store->value("showMainWindowAtLaunch"), Json(false));
}

TEST(SettingsState, TabsAreNamedByTheirTitles) {
  // Tabs are looked up by their exact title; another language, a trailing space, an empty string
  // or the English key all give nothing.
  EXPECT_EQ(F::tabFromRawValue("自动化"), F::Tab::automation);
  for (const F::Tab tab : F::kAllTabs) EXPECT_EQ(F::tabFromRawValue(F::rawValue(tab)), tab);
  for (const char* text : {"Automation", "自动化 ", "", "automation"}) {
    EXPECT_FALSE(F::tabFromRawValue(text)) << text;
  }
  // A tab hashes like its title, so a tab and its title string index a hash container the same
  // way.
  EXPECT_EQ(std::hash<F::Tab>{}(F::Tab::labs), std::hash<std::string_view>{}("实验性功能"));
  EXPECT_EQ(F::rawValue(F::Tab::updates), "更新");
  EXPECT_EQ(F::rawValue(F::Tab::general), "通用");
}

TEST_F(SettingsFeatureTest, BindingsSetTheirFieldAndNothingElse) {
  TestStore<F> store(S{}, feature());
  store.send(BindingAction<S>::set(&S::tab, F::Tab::automation),
             [](S& s) { s.tab = F::Tab::automation; });
  // Setting the value the field already holds is sent with no expected change.
  store.send(BindingAction<S>::set(&S::tab, F::Tab::automation));
  store.send(BindingAction<S>::set(&S::isConfirmingCustomFirmware, true),
             [](S& s) { s.isConfirmingCustomFirmware = true; });
  store.finish();
}

// MARK: Task

TEST_F(SettingsFeatureTest, TheTaskLoadsEverythingAndFollowsTheActivityUntilCancelled) {
  // The update read waits on updateRead, so the automation snapshot always arrives first and the
  // two receives keep a fixed order.
  Reply<void> updateRead;
  const AppUpdateSnapshot update{true, true, false, true, {}, "1.2 (3)"};
  dependencies.appUpdateClient.snapshot = [&] {
    updateRead.wait();
    return update;
  };
  dependencies.loginItemClient.isEnabled = [] { return true; };
  dependencies.automationEntriesClient.snapshot = [] {
    return std::optional<AutomationEntriesSnapshot>(sampleSnapshot());
  };
  // The unbounded buffer keeps yielded values until the feature reads them, and the stream sits in
  // a shared pointer so that the copyable lambda can move it out when the feature asks for it.
  auto [stream, continuation] = AsyncStream<AutomationActivity>::make(BufferingPolicy::unbounded());
  auto pending = std::make_shared<AsyncStream<AutomationActivity>>(std::move(stream));
  dependencies.automationEntriesClient.activityUpdates = [pending] { return std::move(*pending); };

  TestStore<F> store(S{}, feature());
  // The handle is kept so the test can cancel the long-running task later, as closing the window
  // would.
  const TaskHandle task = store.send(F::Task{});
  store.receive<F::AutomationLoaded>([](S& s) { s.automation = sampleSnapshot(); });
  updateRead.succeed();
  // One SnapshotLoaded carries both the update snapshot and the login item state.
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.update = update;
    s.launchAtLogin = true;
  });
  continuation.yield(activityOf(4));
  store.receive<F::AutomationActivityChanged>([](S& s) { s.automation->activity = activityOf(4); });
  // Closing the window ends the subscription.
  task.cancel();
  store.finish();
  // This value is yielded after cancel and finish, and must produce no action.
  continuation.yield(activityOf(5));
}

TEST_F(SettingsFeatureTest, AnActivityBeforeTheFirstSnapshotIsDropped) {
  TestStore<F> store(S{}, feature());
  // An activity that arrives before any automation snapshot has nothing to attach to and changes
  // no state.
  store.send(F::AutomationActivityChanged{activityOf(2)});
  store.send(F::AutomationLoaded{sampleSnapshot()}, [](S& s) { s.automation = sampleSnapshot(); });
  store.send(F::AutomationActivityChanged{activityOf(2)},
             [](S& s) { s.automation->activity = activityOf(2); });
  // A load that returns no snapshot clears the one already held.
  store.send(F::AutomationLoaded{std::nullopt}, [](S& s) { s.automation.reset(); });
  store.finish();
}

// MARK: Updates and login

TEST_F(SettingsFeatureTest, TurningChecksOffTurnsDownloadsOffAndReadsTheSnapshotAgain) {
  // This is the snapshot read back after each change.
  const AppUpdateSnapshot read{true, false, false, true, {}, "1"};
  dependencies.appUpdateClient.setAutomaticallyChecks = [&](bool on) {
    calls.add(on ? "checks on" : "checks off");
  };
  dependencies.appUpdateClient.setAutomaticallyDownloads = [&](bool on) {
    calls.add(on ? "downloads on" : "downloads off");
  };
  dependencies.appUpdateClient.snapshot = [&] {
    calls.add("snapshot");
    return read;
  };
  dependencies.loginItemClient.isEnabled = [&] {
    calls.add("login");
    return false;
  };
  S state;
  state.update = AppUpdateSnapshot{true, true, true, true, {}, "1"};
  TestStore<F> store(state, feature());
  // Turning checks off also turns downloads off at once in state, before any read.
  store.send(F::AutomaticallyChecksChanged{false}, [](S& s) {
    s.update.automaticallyChecks = false;
    s.update.automaticallyDownloads = false;
  });
  store.receive<F::SnapshotLoaded>([&](S& s) { s.update = read; });
  // The client sees checks off, then downloads off, then the snapshot read, then the login read,
  // in that order.
  EXPECT_EQ(calls.take(),
            (std::vector<std::string>{"checks off", "downloads off", "snapshot", "login"}));

  // Back on: downloads stay off.
  store.send(F::AutomaticallyChecksChanged{true},
             [](S& s) { s.update.automaticallyChecks = true; });
  store.receive<F::SnapshotLoaded>([&](S& s) { s.update = read; });
  // Turning checks back on leaves downloads as they are, so only one setter runs before the
  // reread.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"checks on", "snapshot", "login"}));

  // Downloads alone: checks untouched and nothing read afterwards.
  store.send(F::AutomaticallyDownloadsChanged{true},
             [](S& s) { s.update.automaticallyDownloads = true; });
  store.finish();
  // Changing downloads alone calls only its setter, and nothing is reread.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"downloads on"}));
}

TEST_F(SettingsFeatureTest, CheckingNowStartsACheckAndReadsTheSnapshotAgain) {
  // The check time is taken from the system clock, and the receive compares against this same
  // object, so its exact value does not matter.
  const AppUpdateSnapshot read{true, true, false, false, std::chrono::system_clock::now(), "1"};
  dependencies.appUpdateClient.checkForUpdates = [&] { calls.add("check"); };
  dependencies.appUpdateClient.snapshot = [&] {
    calls.add("snapshot");
    return read;
  };
  dependencies.loginItemClient.isEnabled = [&] {
    calls.add("login");
    return true;
  };
  TestStore<F> store(S{}, feature());
  store.send(F::CheckForUpdatesTapped{});
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.update = read;
    s.launchAtLogin = true;
  });
  store.finish();
  // The check is started before the snapshot and login state are read back.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"check", "snapshot", "login"}));
}

TEST_F(SettingsFeatureTest, ARefusedLoginChangeRestoresTheSwitchWithTheSystemsDescription) {
  int attempts = 0;
  // Only the first call throws, so the second change in this test is accepted.
  dependencies.loginItemClient.setEnabled = [&](bool) {
    // The system's description, not a reworded message.
    if (++attempts == 1) throw std::runtime_error("autostart: Permission denied");
  };
  dependencies.loginItemClient.isEnabled = [] { return false; };
  TestStore<F> store(S{}, feature());
  store.send(F::LaunchAtLoginChanged{true}, [](S& s) { s.launchAtLogin = true; });
  store.receive<F::LoginItemFailed>(
      [](const F::LoginItemFailed& failed) {
        // The message is what() unchanged, and actual is the false that isEnabled reports.
        return failed.message == "autostart: Permission denied" && !failed.actual;
      },
      [](S& s) {
        s.launchAtLogin = false;
        s.loginItemError = "autostart: Permission denied";
      });
  // A later read does not clear the error; the next change does, at once.
  store.send(F::SnapshotLoaded{AppUpdateSnapshot::unavailable(), false});
  // The next change clears the error as soon as it is sent, before the client answers.
  store.send(F::LaunchAtLoginChanged{true}, [](S& s) {
    s.launchAtLogin = true;
    s.loginItemError.reset();
  });
  // Accepted: nothing comes back.
  store.finish();
  // Exactly two calls show that the refused change was not retried on its own.
  EXPECT_EQ(attempts, 2);
}

TEST_F(SettingsFeatureTest, ARefusedAutostartFileIsDescribedInChinese) {
  // The live login item writes the autostart file and fails with a storage
  // error, whose what() is a description for logs.
  const auto refused =
      OrvaneError::storage("无法写入 /home/u/.config/autostart/x.desktop：没有访问权限");
  // An OrvaneError is shown with a category prefix before its description, unlike the plain
  // runtime_error in the previous test.
  dependencies.loginItemClient.setEnabled = [&](bool) { throw refused; };
  dependencies.loginItemClient.isEnabled = [] { return false; };
  TestStore<F> store(S{}, feature());
  store.send(F::LaunchAtLoginChanged{true}, [](S& s) { s.launchAtLogin = true; });
  const std::string shown =
      "读写本地文件失败：无法写入 /home/u/.config/autostart/x.desktop：没有访问权限";
  store.receive<F::LoginItemFailed>(
      [&](const F::LoginItemFailed& failed) { return failed.message == shown; },
      [&](S& s) {
        s.launchAtLogin = false;
        s.loginItemError = shown;
      });
  store.finish();
}

TEST(SettingsFeatureSaveFailure, TheNoticeNamesTheFirstSettingThatWasNotStored) {
  // value always returns nothing, so every setting reads its default, and only the battery key
  // fails to store.
  struct RefusingStore final : PreferencesStore {
    std::optional<Json> value(std::string_view) const override { return std::nullopt; }
    void setValue(std::string_view key, Json) override {
      if (key == "showBatteryInMenuBar")
        throw OrvaneError::storage("无法写入 x.json：磁盘空间不足");
    }
  };
  const UserSettings settings(std::make_shared<RefusingStore>());
  const auto notice = [&] {
    return F::saveFailureNotice({&settings.showMainWindowAtLaunch, &settings.showBatteryInMenuBar});
  };
  // With nothing set yet, no save has failed and there is no notice.
  EXPECT_EQ(notice(), std::nullopt);
  settings.showMainWindowAtLaunch.set(false);
  // A setting that stored successfully still gives no notice.
  EXPECT_EQ(notice(), std::nullopt);
  settings.showBatteryInMenuBar.set(false);
  // After the failed save, the notice puts a fixed sentence and the storage error's description
  // before the error text.
  EXPECT_EQ(
      notice(),
      "设置没有保存，下次启动时会恢复原来的值：读写本地文件失败：无法写入 x.json：磁盘空间不足");
}

// MARK: Custom firmware

TEST_F(SettingsFeatureTest, TheCustomFirmwareSwitchTurnsOnOnlyAfterTheRiskIsAcknowledged) {
  auto preferences = std::make_shared<InMemoryPreferencesStore>();
  const UserSettings settings(preferences);
  // The state and the feature share one UserSettings over one in-memory store, so the test can
  // check the stored flag directly.
  dependencies.userSettings = settings;
  // The keyboard page holds the same setting.
  const SharedSetting keyboardPage = settings.experimentalCustomFirmware;
  TestStore<F> store(S(settings), feature());
  const auto stored = [&] { return preferences->value("experimentalCustomFirmware"); };

  // Turning on opens the sheet only; the flag stays off until the risk is acknowledged and
  // confirmed.
  store.send(F::CustomFirmwareToggled{true}, [](S& s) { s.isConfirmingCustomFirmware = true; });
  EXPECT_FALSE(keyboardPage.value());
  // Not acknowledged: the sheet stays, the switch stays off.
  store.send(F::ConfirmCustomFirmwareTapped{});
  EXPECT_FALSE(keyboardPage.value());
  store.send(BindingAction<S>::set(&S::riskAcknowledged, true),
             [](S& s) { s.riskAcknowledged = true; });
  // Once acknowledged, confirming closes the sheet and stores true.
  store.send(F::ConfirmCustomFirmwareTapped{}, [](S& s) { s.isConfirmingCustomFirmware = false; });
  EXPECT_TRUE(keyboardPage.value());
  EXPECT_EQ(stored(), Json(true));

  // Every turn-on clears the acknowledgement, whatever the stored flag is.
  store.send(F::CustomFirmwareToggled{true}, [](S& s) {
    s.riskAcknowledged = false;
    s.isConfirmingCustomFirmware = true;
  });
  // Off while the sheet is up: stored at once, the sheet left as it is.
  store.send(F::CustomFirmwareToggled{false});
  EXPECT_FALSE(keyboardPage.value());
  EXPECT_EQ(stored(), Json(false));
  EXPECT_TRUE(store.state().isConfirmingCustomFirmware);
  store.send(BindingAction<S>::set(&S::riskAcknowledged, true),
             [](S& s) { s.riskAcknowledged = true; });
  // Confirming from the sheet that was still open turns the flag back on.
  store.send(F::ConfirmCustomFirmwareTapped{}, [](S& s) { s.isConfirmingCustomFirmware = false; });
  EXPECT_TRUE(keyboardPage.value());

  // Cancelling never changes the flag.
  store.send(F::CustomFirmwareToggled{true}, [](S& s) {
    s.riskAcknowledged = false;
    s.isConfirmingCustomFirmware = true;
  });
  store.send(BindingAction<S>::set(&S::riskAcknowledged, true),
             [](S& s) { s.riskAcknowledged = true; });
  // Cancelling closes the sheet and clears the acknowledgement, while the flag keeps its stored
  // true.
  store.send(F::CancelCustomFirmwareTapped{}, [](S& s) {
    s.isConfirmingCustomFirmware = false;
    s.riskAcknowledged = false;
  });
  EXPECT_TRUE(keyboardPage.value());
  store.finish();
}

// MARK: Automation

TEST_F(SettingsFeatureTest, SwitchingAnEntryShowsAtOnceAndIsStoredThroughTheClient) {
  AutomationEntriesSnapshot after = sampleSnapshot();
  // This is the snapshot the reload reads back, with MCP off.
  after.enabled[AutomationEntry::mcp] = false;
  dependencies.automationEntriesClient.setEnabled = [&](AutomationEntry entry, bool on) {
    calls.add(std::string(toString(entry)) + (on ? " on" : " off"));
  };
  dependencies.automationEntriesClient.snapshot = [&] {
    return std::optional<AutomationEntriesSnapshot>(after);
  };
  // Before any snapshot: no state change, but stored and reloaded.
  TestStore<F> store(S{}, feature());
  // Without a snapshot there is nothing to change in state, but setEnabled still runs and a reload
  // follows.
  store.send(F::AutomationEntryToggled{AutomationEntry::mcp, false});
  store.receive<F::AutomationLoaded>([&](S& s) { s.automation = after; });
  // With a snapshot the switch moves at once; the reload reads it back.
  after.enabled[AutomationEntry::commandLine] = false;
  store.send(F::AutomationEntryToggled{AutomationEntry::commandLine, false},
             [](S& s) { s.automation->enabled[AutomationEntry::commandLine] = false; });
  store.receive<F::AutomationLoaded>();
  store.finish();
  // Each toggle reaches the client once, in the order sent.
  EXPECT_EQ(calls.take(), (std::vector<std::string>{"mcp off", "commandLine off"}));
}

TEST_F(SettingsFeatureTest, SetupStepsEndWithANoticeAndAFreshSnapshot) {
  struct Case {
    const char* name;
    F::Action tap;
    std::function<void(AutomationEntriesClient&)> install;
    F::AutomationNotice notice;
  };
  // Returns a stub that throws a copy of the given setup error.
  const auto throwing = [](AutomationSetupError error) { return [error] { throw error; }; };
  const Case cases[] = {
      {"installed",
       F::InstallCommandLineToolTapped{},
       [](AutomationEntriesClient& c) { c.installCommandLineTool = [] {}; },
       {"已安装 orvane 命令，新开的终端窗口里可以直接使用", false}},
      {"administrator prompt cancelled",
       F::InstallCommandLineToolTapped{},
       [&](AutomationEntriesClient& c) {
         c.installCommandLineTool = throwing(AutomationSetupError::authorizationCancelled());
       },
       {"已取消管理员授权", true}},
      {"removed",
       F::UninstallCommandLineToolTapped{},
       [](AutomationEntriesClient& c) { c.uninstallCommandLineTool = [] {}; },
       {"已移除 orvane 命令的链接", false}},
      {"registered with Claude Desktop",
       F::RegisterMCPTapped{MCPClient::claudeDesktop},
       [](AutomationEntriesClient& c) {
         c.registerMCP = [](MCPClient client) { EXPECT_EQ(client, MCPClient::claudeDesktop); };
       },
       {"已添加到 Claude Desktop，重启它后生效", false}},
      {"Claude Code manages its own",
       F::RegisterMCPTapped{MCPClient::claudeCode},
       [](AutomationEntriesClient& c) {
         c.registerMCP = [](MCPClient client) {
           throw AutomationSetupError::managedByClient(client);
         };
       },
       {"Claude Code 的配置请用它自己的命令添加", true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AutomationEntriesSnapshot reloaded = sampleSnapshot();
    reloaded.commandLineTool = CommandLineToolStatus::linkedToBundledTool("/x/orvane");
    // Each case starts from a fresh test client, so a stub set in an earlier case cannot answer in
    // a later one.
    dependencies.automationEntriesClient = AutomationEntriesClient::testValue();
    c.install(dependencies.automationEntriesClient);
    dependencies.automationEntriesClient.snapshot = [reloaded] {
      return std::optional<AutomationEntriesSnapshot>(reloaded);
    };
    S state;
    state.automation = sampleSnapshot();
    state.automationNotice = F::AutomationNotice{"旧的", false};
    TestStore<F> store(state, feature());
    // Every step first marks the page busy and clears the earlier notice.
    store.send(c.tap, [](S& s) {
      s.isPerformingAutomationSetup = true;
      s.automationNotice.reset();
    });
    // On success the notice is a confirmation; for both thrown setup errors the notice's second
    // value is true.
    store.receive<F::AutomationSetupFinished>([&](S& s) {
      s.isPerformingAutomationSetup = false;
      s.automationNotice = c.notice;
    });
    // Every step, whether it succeeds or fails, ends with a reload that replaces the snapshot.
    store.receive<F::AutomationLoaded>([&](S& s) { s.automation = reloaded; });
    store.finish();
  }
}

TEST_F(SettingsFeatureTest, ACopyWhileAStepRunsReplacesTheNoticeUntilTheStepEnds) {
  Reply<void> installing;
  // The install blocks until the test releases it, so the copy below arrives while the step is
  // still running.
  dependencies.automationEntriesClient.installCommandLineTool = [&] { installing.wait(); };
  dependencies.automationEntriesClient.snapshot = [] {
    return std::optional<AutomationEntriesSnapshot>(sampleSnapshot());
  };
  S state;
  state.automation = sampleSnapshot();
  TestStore<F> store(state, feature());
  store.send(F::InstallCommandLineToolTapped{}, [](S& s) { s.isPerformingAutomationSetup = true; });
  // The copy notice is the copy prefix joined to the copied item's name with no space, and it
  // replaces the notice even while a step runs.
  store.send(F::AutomationCopied{"JSON 配置"}, [](S& s) {
    s.automationNotice = F::AutomationNotice{"已复制JSON 配置", false};
  });
  installing.succeed();
  // The end of the step then overwrites the copy notice with the installed text.
  store.receive<F::AutomationSetupFinished>([](S& s) {
    s.isPerformingAutomationSetup = false;
    s.automationNotice = F::AutomationNotice{std::string(F::kInstalledText), false};
  });
  // The reload reads a snapshot equal to the one held, so it changes nothing.
  store.receive<F::AutomationLoaded>();
  store.send(F::AutomationCopied{"注册命令"}, [](S& s) {
    s.automationNotice = F::AutomationNotice{"已复制注册命令", false};
  });
  store.finish();
}

// MARK: Automation tab presentation

TEST(AutomationPresentation, WhichControlsTakeInput) {
  const auto now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    std::function<void(S&)> setUp;
    bool install, uninstall, add, copyCommand, copyJSON;
  };
  using Tool = CommandLineToolStatus;
  using Registration = MCPClientRegistration;
  // The cases set install, uninstall, add-to-Claude-Desktop, copy-command and copy-JSON in that
  // order. Install is offered when the tool is absent or linked elsewhere, uninstall only when it
  // is linked to the bundled tool, and a running step or a missing launch turns off what depends
  // on them.
  const Case cases[] = {
      {"not installed", [](S&) {}, true, false, true, true, true},
      {"linked to the bundled tool",
       [](S& s) { s.automation->commandLineTool = Tool::linkedToBundledTool("/l/orvane"); }, false,
       true, true, true, true},
      {"standalone", [](S& s) { s.automation->commandLineTool = Tool::standalone("/l/orvane"); },
       false, false, true, true, true},
      {"another link", [](S& s) { s.automation->commandLineTool = Tool::other("/l/orvane", "/x"); },
       true, false, true, true, true},
      {"no bundled tool", [](S& s) { s.automation->bundledTool.reset(); }, false, false, true, true,
       true},
      {"busy",
       [](S& s) {
         s.automation->commandLineTool = Tool::linkedToBundledTool("/l/orvane");
         s.isPerformingAutomationSetup = true;
       },
       false, false, false, true, true},
      {"no launch", [](S& s) { s.automation->launch.reset(); }, true, false, false, false, false},
      {"Claude Desktop registered",
       [](S& s) {
         s.automation->registrations[MCPClient::claudeDesktop] = Registration::registered("/x");
       },
       true, false, true, true, true},
      {"Claude Desktop unreadable",
       [](S& s) {
         s.automation->registrations[MCPClient::claudeDesktop] = Registration::unreadable("x");
       },
       true, false, false, true, true},
      {"Claude Desktop not installed",
       [](S& s) {
         s.automation->registrations[MCPClient::claudeDesktop] = Registration::clientNotInstalled();
       },
       true, false, false, true, true},
  };
  for (const auto& c : cases) {
    S state;
    state.automation = sampleSnapshot();
    c.setUp(state);
    // The home directory passed here only shapes display text; the enabled flags are worked out
    // from the state.
    const auto entries = AutomationPresentation::make(state, now, "/home/a").entries;
    ASSERT_TRUE(entries) << c.name;
    EXPECT_EQ(entries->canInstall, c.install) << c.name;
    EXPECT_EQ(entries->canUninstall, c.uninstall) << c.name;
    EXPECT_EQ(entries->canRegisterClaudeDesktop, c.add) << c.name;
    EXPECT_EQ(entries->claudeCodeCommand.has_value(), c.copyCommand) << c.name;
    EXPECT_EQ(entries->claudeDesktopSnippet.has_value(), c.copyJSON) << c.name;
  }
  // Without an automation snapshot there are no entries at all.
  EXPECT_FALSE(AutomationPresentation::make(S{}, now, std::nullopt).entries);
}

TEST(AutomationPresentation, TogglesAndTheInstallTitle) {
  S state;
  state.automation = sampleSnapshot();
  // Only MCP has a stored switch, so the command line reads as on.
  state.automation->enabled = {{AutomationEntry::mcp, false}};
  const auto now = std::chrono::system_clock::now();
  auto entries = *AutomationPresentation::make(state, now, "/home/a").entries;
  EXPECT_TRUE(entries.commandLineEnabled);  // no stored switch: on
  EXPECT_FALSE(entries.mcpEnabled);
  // With no link directory, the title names the command instead of a place.
  EXPECT_EQ(entries.installTitle, "安装 orvane 命令…");
  const std::pair<const char*, const char*> titles[] = {
      {"/usr/local/bin", "安装到 /usr/local/bin…"},
      {"/home/a/.local/bin", "安装到 ~/.local/bin…"},
      {"/home/ab/.local/bin", "安装到 /home/ab/.local/bin…"},
  };
  // The home prefix becomes ~ only when a slash follows it, so /home/ab is shown in full when the
  // home is /home/a.
  for (const auto& [directory, title] : titles) {
    state.automation->linkDirectory = directory;
    EXPECT_EQ(AutomationPresentation::make(state, now, "/home/a").entries->installTitle, title);
  }
}

}  // namespace
}  // namespace orvane::testing::settingsfeature
