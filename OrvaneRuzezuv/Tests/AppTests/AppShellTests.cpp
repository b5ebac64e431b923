/*
 * Runs the whole application through AppFixture against simulated keyboards and checks what a user
 * meets. It covers the services and windows a launch starts, and background launches with and
 * without a tray. It covers one quit path shared by the menu and by signals, and quitting held
 * back by a firmware write. It also covers desktop action results, the menus, the settings window,
 * the tray panel in every simulated scenario, and control socket changes reaching the window. Each
 * test gets its shell from start or startIn and drives the Qt event loop with processUntil until
 * the awaited state appears.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>

#include "AppTestSupport.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/MenuBar/Views/MenuBarPanel.hpp"
#include "OrvaneFeatures/MenuBar/Views/PresetMenu.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsView.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Qt/TrayIcon.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using testing::app::AppFixture;
using testing::app::processUntil;
namespace fs = std::filesystem;

// Whole-line equality, not a substring search, so expected log lines must match exactly.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Only a visible window counts, so a closed or hidden one reads as nullptr; the first match in
// Qt's list wins.
QWidget* topLevel(const QString& name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == name && window->isVisible()) return window;
  }
  return nullptr;
}

using AppShell = AppFixture;

TEST_F(AppShell, StartsEveryServiceThenShowsTheTrayAndTheMainWindow) {
  // A default start has a tray and simulation, as the logged launch arguments below confirm.
  auto& shell = start();
  EXPECT_TRUE(shell.root().controlServer() != nullptr);
  EXPECT_TRUE(fs::exists(shell.root().controlServer()->path()));
  EXPECT_TRUE(shell.store().state().hasStarted);
  ASSERT_NE(shell.tray(), nullptr);
  EXPECT_TRUE(shell.tray()->icon()->isVisible());
  ASSERT_NE(topLevel("main"), nullptr);
  QMainWindow* main = shell.mainWindow();
  EXPECT_EQ(main->windowTitle(), QStringLiteral("ORVANE Ruzezuv"));
  EXPECT_EQ(main->minimumSize(), QSize(940, 640));
  // Its default size, shrunk to what its screen leaves free (offscreen, a
  // frameless 800 × 800), but not below its minimum.
  const QSize available = main->screen()->availableGeometry().size();
  // For an 800 × 800 free area, 1120 × 800 bounded to it gives 800 × 800, and expanding that to
  // the 940 × 640 minimum gives 940 × 800.
  EXPECT_EQ(main->size(), QSize(1120, 800).boundedTo(available).expandedTo(QSize(940, 640)));
  EXPECT_TRUE(contains(log("launch"),
                       "launch arguments background=false simulation=true tray=true "
                       "mainWindow=true"));
  // The keyboard list arrives from the simulated keyboard, and the title
  // names its page's section and the keyboard.
  EXPECT_TRUE(processUntil([&] { return shell.store().state().keyboards.size() == 1; }));
  EXPECT_TRUE(processUntil([&] {
    return main->windowTitle() == QStringLiteral("概览 — ORVANE QV TAROK 75");
  })) << main->windowTitle().toStdString();
}

TEST_F(AppShell, ABackgroundLaunchShowsNoWindowWhereATrayIs) {
  // Here the second argument is true and a tray is available; the next test passes false.
  auto& shell = start({"OrvaneRuzezuv", "--background"}, true);
  EXPECT_FALSE(shell.showsMainWindowAtLaunch());
  EXPECT_EQ(topLevel("main"), nullptr);
  EXPECT_TRUE(shell.store().state().hasStarted);  // the work runs all the same
}

TEST_F(AppShell, ABackgroundLaunchShowsTheMainWindowWithoutATray) {
  auto& shell = start({"OrvaneRuzezuv", "--background"}, false);
  EXPECT_TRUE(shell.showsMainWindowAtLaunch());
  EXPECT_EQ(shell.tray(), nullptr);
  EXPECT_NE(topLevel("main"), nullptr);
}

TEST_F(AppShell, QuitAndSIGTERMTakeOnePathThatStopsFlushesAndFinishesOnce) {
  auto& shell = start();
  const fs::path socket = shell.root().controlServer()->path();
  // raise delivers the signal to this process; the shell must finish once, remove the socket and
  // log the signal.
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
  EXPECT_TRUE(contains(log("launch"), "SIGTERM received, terminating"));
  EXPECT_FALSE(fs::exists(socket));
  // Triggering quit and raising SIGTERM again after the finish must start nothing more.
  shell.quitAction()->trigger();
  ASSERT_EQ(::raise(SIGTERM), 0);
  // A condition that never holds turns processUntil into a 200 ms event-loop spin, time enough for
  // a second finish to show if one happened.
  processUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(finishes, 1);
  const auto control = log("control");
  // Closing the control socket is logged exactly once across both quit attempts.
  EXPECT_EQ(std::count(control.begin(), control.end(), "control socket closed"), 1);
  EXPECT_EQ(shell.termination().phase(), Termination::Phase::finished);
  EXPECT_EQ(expirations, 0);
}

// A firmware write held open by the test until it lets it end.
class HeldFirmwareWrite {
 public:
  // The write body signals started_ and then blocks on written_; the constructor waits for
  // started_, so the write is under way once construction returns.
  explicit HeldFirmwareWrite(FirmwareActivity& activity)
      : flash_([this, &activity](std::stop_token stop) {
          activity.withFirmwareUpdate(
              SimulatedKeyboardHub::primaryKeyboardID,
              [this] {
                started_.succeed();
                auto wait = written_;
                wait.wait();
              },
              stop);
        }) {
    started_.wait();
  }
  ~HeldFirmwareWrite() { end(); }

  // Lets the held write finish and waits for its thread; the joinable check keeps a second call
  // from joining twice.
  void end() {
    written_.succeed();
    if (flash_.joinable()) flash_.join();
  }

 private:
  // These are declared before flash_, so they exist when the thread starts and are destroyed only
  // after flash_ has been destroyed and joined.
  Reply<void> written_;
  Reply<void> started_;
  std::jthread flash_;
};

TEST_F(AppShell, QuitWaitsForAFirmwareWriteAndSaysWhy) {
  auto& shell = start();
  HeldFirmwareWrite write(*shell.root().firmwareActivity());
  // Quitting while the write is held defers termination, shows the notice and keeps the control
  // server running.
  shell.quit();
  EXPECT_EQ(shell.termination().phase(), Termination::Phase::deferred);
  auto* notice = qobject_cast<AlertDialog*>(topLevel("quitDeferred"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title(), QStringLiteral("固件写入完成后，ORVANE Ruzezuv 会自动退出。"));
  EXPECT_EQ(
      notice->message(),
      QStringLiteral("现在退出会中断写入，键盘可能无法启动。写入期间请不要让电脑睡眠或关机。"));
  EXPECT_TRUE(shell.root().controlServer()->isRunning());
  viewtest::writeScreenshots(notice, QStringLiteral("app-quit-deferred"));

  // Ending the write lets the deferred quit complete on its own: finishes reaches 1 and the notice
  // closes.
  write.end();
  ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
  EXPECT_EQ(topLevel("quitDeferred"), nullptr);
  EXPECT_TRUE(contains(log("launch"), "quit deferred until the firmware write ends"));
}

TEST_F(AppShell, CtrlCAndAClosedTerminalWaitForAFirmwareWriteAndEndLikeSIGTERM) {
  struct Case {
    std::vector<int> signals;
    std::string logged;
  };
  // Each case pairs the signal sequence to raise with the line the launch log must then hold.
  const Case cases[] = {
      {{SIGINT}, "SIGINT received, terminating"},
      {{SIGHUP}, "SIGHUP received, terminating"},
      // As a session scope is stopped: SIGTERM, then SIGHUP.
      {{SIGTERM, SIGHUP}, "SIGHUP received, terminating"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // Each case starts a fresh application, resetting the counter first and the app at the end, so
    // the cases do not see one another.
    finishes = 0;
    auto& shell = start();
    const fs::path socket = shell.root().controlServer()->path();
    {
      HeldFirmwareWrite write(*shell.root().firmwareActivity());
      for (const int signal : c.signals) ASSERT_EQ(::raise(signal), 0);
      ASSERT_TRUE(processUntil([&] { return contains(log("launch"), c.logged); }));
      EXPECT_EQ(shell.termination().phase(), Termination::Phase::deferred);
      EXPECT_NE(topLevel("quitDeferred"), nullptr);
      EXPECT_TRUE(fs::exists(socket));
      EXPECT_TRUE(shell.root().controlServer()->isRunning());
      EXPECT_EQ(finishes, 0);
    }
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
    EXPECT_FALSE(fs::exists(socket));
    // A signal, not the quit action, must be recorded as the cause.
    EXPECT_EQ(shell.termination().cause(), Termination::Cause::signal);
    app.reset();
  }
  EXPECT_EQ(expirations, 0);
}

// Without a tray, the outcome of a desktop action is shown in a box: one
// box, however many actions come, showing the latest.
TEST_F(AppShell, WithoutATrayDesktopActionsShareOneResultBox) {
  // A private session bus whose name is claimed before start, so the shell runs with the
  // application bus already held.
  testing::PrivateSessionBus session;
  const QString connectionName = QStringLiteral("app-shell-actions");
  bus = std::make_unique<ApplicationBus>(session.connect(connectionName));
  ASSERT_EQ(bus->claim(), ApplicationBusName::Claim::claimed);
  auto& shell = start({"OrvaneRuzezuv"}, false);
  constexpr int kActions = 5;
  // Five actions are requested in a row; the test then waits until all five have logged success.
  for (int i = 0; i < kActions; ++i) shell.runAppShortcut(QStringLiteral("keyboard-battery"));
  ASSERT_TRUE(processUntil([&] {
    const auto lines = log("launch");
    return std::count(lines.begin(), lines.end(), "app shortcut keyboard-battery succeeded") ==
           kActions;
  }));
  // Counts visible result boxes directly, since topLevel would stop at the first.
  int boxes = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("appShortcutResult") && window->isVisible()) {
      ++boxes;
    }
  }
  EXPECT_EQ(boxes, 1);
  auto* box = qobject_cast<QMessageBox*>(topLevel("appShortcutResult"));
  ASSERT_NE(box, nullptr);
  // The box text must contain 电量, part of the battery read's answer.
  EXPECT_TRUE(box->text().contains(QStringLiteral("电量"))) << box->text().toStdString();
  app.reset();
  // The named connection is dropped only after the app is gone.
  QDBusConnection::disconnectFromBus(connectionName);
}

TEST_F(AppShell, TheMenusOpenTheDiagnosticsAndSettingsWindowsOnce) {
  auto& shell = start();
  QMenuBar* bar = shell.mainWindow()->menuBar();
  QStringList menus;
  for (QAction* action : bar->actions()) menus << action->text();
  // With simulation on, the middle simulation menu is present; the test outside simulation expects
  // it absent.
  EXPECT_EQ(menus, (QStringList{"ORVANE Ruzezuv", "模拟设备", "帮助"}));

  EXPECT_EQ(shell.diagnosticsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
  EXPECT_EQ(shell.diagnosticsAction()->text(), QStringLiteral("诊断与日志…"));
  shell.diagnosticsAction()->trigger();
  QWidget* diagnostics = topLevel("diagnostics");
  ASSERT_NE(diagnostics, nullptr);
  EXPECT_EQ(diagnostics->windowTitle(), QStringLiteral("诊断与日志"));
  EXPECT_EQ(diagnostics->size(), QSize(600, 560));
  shell.showDiagnostics(false);
  EXPECT_EQ(shell.diagnosticsWindow(), diagnostics);  // the same single window

  shell.showSettings();
  auto* settings = qobject_cast<SettingsView*>(topLevel("settings.window"));
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->width(), SettingsView::kWidth);

  // No updater in this build: nothing to check.
  EXPECT_EQ(shell.checkForUpdatesAction()->text(), QStringLiteral("检查更新…"));
  EXPECT_FALSE(shell.checkForUpdatesAction()->isEnabled());
}

// The settings window as the program opens it: each tab whole in both
// palettes at the window's size, titled by the tab, and kept on its screen
// when a taller tab makes the window grow.
TEST_F(AppShell, EverySettingsTabShowsItsTextsWholeOnTheScreen) {
  auto& shell = start();
  shell.showSettings();
  auto* settings = qobject_cast<SettingsView*>(topLevel("settings.window"));
  ASSERT_NE(settings, nullptr);
  // Waits for the automation settings so that the automation tab has its content before it is
  // measured.
  ASSERT_TRUE(processUntil([&] { return shell.store().state().settings.automation.has_value(); }));
  const QRect screen = settings->screen()->availableGeometry();
  // Opened low on the screen, as a user may have left it: a taller tab
  // moves it up rather than past the bottom edge (the automation tab, which
  // scrolls, only as far as its minimum asks).
  settings->move(screen.left(), screen.bottom() - settings->frameGeometry().height());
  QApplication::processEvents();
  // names must list the tabs in tab order; the loop indexes it by tab index for traces and
  // screenshot names.
  const char* names[] = {"general", "updates", "automation", "labs"};
  for (int index = 0; index < settings->tabs()->count(); ++index) {
    SCOPED_TRACE(names[index]);
    settings->tabs()->setCurrentIndex(index);
    QApplication::processEvents();
    EXPECT_EQ(settings->windowTitle(), settings->tabs()->tabText(index));
    // On failure the frame's top and height are printed to show how far it overran.
    EXPECT_TRUE(screen.contains(settings->frameGeometry()))
        << settings->frameGeometry().y() << "+" << settings->frameGeometry().height();
    viewtest::writeScreenshots(settings, QStringLiteral("app-settings-%1").arg(names[index]));
  }
}

TEST_F(AppShell, OutsideSimulationThereIsNoSimulationMenuAndNoKeyForwarding) {
  // startIn with the plain user environment runs outside simulation, with no simulation root and
  // no key input forwarding.
  auto& shell = startIn(user.plain());
  EXPECT_EQ(shell.root().simulation(), nullptr);
  EXPECT_EQ(shell.keyInput(), nullptr);
  QStringList menus;
  for (QAction* action : shell.mainWindow()->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"ORVANE Ruzezuv", "帮助"}));
  // Nothing stored: the window opens.
  EXPECT_NE(topLevel("main"), nullptr);
}

TEST_F(AppShell, TheSimulationMenuUnplugsAndPlugsTheKeyboardIn) {
  auto& shell = start();
  // Waits for the keyboard so that unplugging has something to remove.
  ASSERT_TRUE(processUntil([&] { return shell.store().state().keyboards.size() == 1; }));
  auto* unplug = shell.mainWindow()->findChild<QAction*>(QStringLiteral("simulation.unplug"));
  auto* plugIn = shell.mainWindow()->findChild<QAction*>(QStringLiteral("simulation.plugIn"));
  ASSERT_TRUE(unplug && plugIn);
  EXPECT_EQ(unplug->text(), QStringLiteral("拔出键盘"));
  EXPECT_EQ(unplug->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+U")));
  EXPECT_EQ(plugIn->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
  // Each trigger is followed by a wait, since the store learns of the change only through the
  // event loop.
  unplug->trigger();
  EXPECT_TRUE(processUntil([&] { return shell.store().state().keyboards.empty(); }));
  plugIn->trigger();
  EXPECT_TRUE(processUntil([&] { return shell.store().state().keyboards.size() == 1; }));
}

TEST_F(AppShell, TheTrayOffersThePanelTheWindowsAndQuit) {
  auto& shell = start({"OrvaneRuzezuv", "--background"});
  ASSERT_TRUE(processUntil([&] { return shell.store().state().keyboards.size() == 1; }));
  TrayIcon* tray = shell.tray();
  QStringList items;
  for (QAction* action : tray->menu()->actions()) {
    // Separators carry no text and are skipped, so the list names only the items.
    if (!action->isSeparator()) items << action->text();
  }
  EXPECT_EQ(items,
            (QStringList{"打开面板", "打开 ORVANE Ruzezuv", "设置…", "诊断与日志…", "退出"}));
  EXPECT_TRUE(tray->icon()->toolTip().startsWith(QStringLiteral("ORVANE Ruzezuv · ")));

  // The panel's buttons each open a window, and its quit button ends the application, counted as
  // one finish.
  tray->togglePanel();
  MenuBarPanel* panel = tray->panel();
  ASSERT_TRUE(panel->isVisible());
  viewtest::click(viewtest::find(panel, QStringLiteral("menubar.openMain")));
  EXPECT_NE(topLevel("main"), nullptr);
  viewtest::click(viewtest::find(panel, QStringLiteral("menubar.diagnostics")));
  EXPECT_NE(topLevel("diagnostics"), nullptr);
  viewtest::click(viewtest::find(panel, QStringLiteral("menubar.settings")));
  EXPECT_NE(topLevel("settings.window"), nullptr);
  viewtest::click(viewtest::find(panel, QStringLiteral("menubar.quit")));
  EXPECT_TRUE(processUntil([&] { return finishes == 1; }));
}

// The tray's panel as each simulated keyboard has it shown, with presets
// whose names are longer than any line: opened from the tray once the
// keyboards are known, and looked at once the reads its opening starts have
// answered; every text whole in both palettes, in the panel and in its menu
// of presets, which shortens only the name wider than its screen.
struct TrayScenario {
  const char* name;
  std::size_t keyboards;
};

// Lets gtest print a scenario parameter by its name in failure messages.
void PrintTo(const TrayScenario& scenario, std::ostream* out) { *out << scenario.name; }

class TrayPanelInScenario : public AppFixture,
                            public ::testing::WithParamInterface<TrayScenario> {};

TEST_P(TrayPanelInScenario, ShowsEveryTextWhole) {
  const TrayScenario scenario = GetParam();
  // The scenario name goes to start as the third argument and chooses the simulated setup.
  auto& shell = start({"OrvaneRuzezuv", "--background"}, true, scenario.name);
  // The first name is 8 + 120 = 128 Latin letters; the second mixes Chinese and Latin text and
  // ends in 40 letters.
  const std::string longNames[] = {"Borealis" + std::string(120, 'W'),
                                   "极光夜色 Borealis 长长的预设名称 " + std::string(40, 'M')};
  for (const std::string& name : longNames) {
    shell.root().presets().save(name, ProfileSettings{}, KeyboardSummary{});
  }
  const auto menuBar = [&]() -> const MenuBarFeature::State& {
    return shell.store().state().menuBar;
  };
  ASSERT_TRUE(processUntil([&] { return menuBar().keyboards.size() == scenario.keyboards; }));
  shell.tray()->togglePanel();
  MenuBarPanel* panel = shell.tray()->panel();
  ASSERT_TRUE(panel->isVisible());
  // Waits until both presets are listed, the snapshot has loaded and no request is pending, so the
  // screenshot shows settled content.
  ASSERT_TRUE(processUntil([&] {
    return menuBar().presets.size() == std::size(longNames) && !menuBar().snapshot.isLoading() &&
           menuBar().requests.empty();
  }));
  const QString name = QString::fromUtf8(scenario.name);
  viewtest::writeScreenshots(panel, QStringLiteral("app-tray-panel-") + name);

  auto* presets = panel->findChild<PresetMenu*>();
  // Scenarios whose panel shows no visible preset menu stop after the panel screenshot.
  if (presets == nullptr || !presets->isVisible()) return;
  viewtest::click(presets->button());
  QMenu* menu = presets->menu();
  ASSERT_TRUE(processUntil([&] { return menu->isVisible(); }));
  viewtest::writeScreenshots(menu, QStringLiteral("app-tray-presets-") + name);
  QStringList shown;
  for (const QAction* item : menu->actions()) shown << item->text();
  // The second name must appear in its menu form in full, and the first must not.
  EXPECT_TRUE(shown.contains(menuText(longNames[1]))) << shown.join(u'\n').toStdString();
  EXPECT_FALSE(shown.contains(menuText(longNames[0])));
  menu->hide();
}

INSTANTIATE_TEST_SUITE_P(EveryScenario, TrayPanelInScenario,
                         ::testing::Values(TrayScenario{"customfw", 1}, TrayScenario{"wireless", 1},
                                           TrayScenario{"dual", 2}, TrayScenario{"slow", 1},
                                           TrayScenario{"slowflash", 1}, TrayScenario{"empty", 0},
                                           TrayScenario{"unsupported", 1},
                                           TrayScenario{"denied", 1}, TrayScenario{"qv30s", 1},
                                           TrayScenario{"nbl", 1}, TrayScenario{"tarok98", 1},
                                           TrayScenario{"receiver", 1}),
                         [](const ::testing::TestParamInfo<TrayScenario>& info) {
                           // The scenario name becomes the test name suffix.
                           return std::string(info.param.name);
                         });

TEST_F(AppShell, AChangeMadeThroughTheControlSocketShowsInTheApplication) {
  auto& shell = start();
  // None until a snapshot exists; otherwise the configuration's 0-based active profile.
  const auto activeProfile = [&]() -> std::optional<int> {
    const VendorSnapshot* snapshot = shell.store().state().menuBar.currentSnapshot();
    if (snapshot == nullptr) return std::nullopt;
    return snapshot->configuration.activeProfile;
  };
  ASSERT_TRUE(processUntil([&] { return activeProfile().has_value(); }));
  const int before = *activeProfile();
  // Picks a profile other than the current one: from 0 or 1 it asks for 2 and sends 3, and from 2
  // it asks for 1 and sends 2.
  const int wanted = before == 2 ? 1 : 2;  // 0-based here, 1-based on the socket

  // As `orvane set --profile` sends it, from a thread of its own while the
  // main loop runs.
  std::optional<ControlResponse> answer;
  // The client blocks until it is answered, so it runs on its own thread while processUntil keeps
  // the main loop serving the socket.
  std::jthread tool([&, path = shell.root().controlServer()->path()] {
    ControlClient client(path, std::chrono::seconds(10), "cli");
    ControlParams params;
    params.profile = wanted + 1;
    answer = client.request(ControlMethod::activateProfile, params);
  });
  ASSERT_TRUE(processUntil([&] { return activeProfile() == wanted; })) << *activeProfile();
  // Joined only after the change shows, so answer is read once the thread has written it.
  tool.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
}

TEST_F(AppShell, ClosingTheMainWindowLeavesTheApplicationRunning) {
  auto& shell = start();
  // Closing hides the window, the termination phase stays running, and showMainWindow brings the
  // window back.
  shell.mainWindow()->close();
  EXPECT_EQ(topLevel("main"), nullptr);
  EXPECT_EQ(shell.termination().phase(), Termination::Phase::running);
  shell.showMainWindow(true);
  EXPECT_NE(topLevel("main"), nullptr);
}

}  // namespace
}  // namespace orvane
