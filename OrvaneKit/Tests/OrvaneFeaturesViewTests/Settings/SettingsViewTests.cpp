#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "EffectQuiescence.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/AutomationStatusText.hpp"
#include "OrvaneFeatures/Settings/Views/CustomFirmwareRiskSheet.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsSwitch.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsView.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeaturesTests/Support/FailOnIssues.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::settingsviewtest {
namespace {

using namespace viewtest;
using F = SettingsFeature;
using S = F::State;

AutomationEntriesSnapshot sampleSnapshot() {
  // A call made a moment ago, today.
  static const auto lastCall = std::chrono::system_clock::now();
  AutomationEntriesSnapshot snapshot;
  snapshot.enabled = {{AutomationEntry::commandLine, true}, {AutomationEntry::mcp, false}};
  snapshot.activity.commandLine.lastCall = AutomationCall{AutomationEntry::commandLine, "status",
                                                          false, AutomationRoute::direct, lastCall};
  snapshot.activity.commandLine.count = 12;
  snapshot.endpoint = ControlEndpointStatus::listening("/run/user/1000/OrvaneRuzezuv/control.sock");
  snapshot.commandLineTool = CommandLineToolStatus::notInstalled();
  snapshot.bundledTool = "/usr/lib/orvane-ruzezuv/orvane";
  snapshot.linkDirectory = QDir::homePath().toStdString() + "/.local/bin";
  snapshot.registrations = {{MCPClient::claudeDesktop, MCPClientRegistration::notRegistered()},
                            {MCPClient::claudeCode, MCPClientRegistration::clientNotInstalled()}};
  snapshot.launch = MCPServerLaunch{"/home/a b/it's \"$(x)\"/orvane", {"mcp"}};
  return snapshot;
}

// The settings window over a live store with clients that answer at once;
// the activity stream stays open until the window's task ends.
class SettingsViewTest : public ::testing::Test {
 protected:
  SettingsViewTest() {
    dependencies.appUpdateClient.snapshot = [this] { return update; };
    dependencies.appUpdateClient.setAutomaticallyChecks = [](bool) {};
    dependencies.appUpdateClient.setAutomaticallyDownloads = [](bool) {};
    dependencies.appUpdateClient.checkForUpdates = [] {};
    dependencies.loginItemClient.isEnabled = [this] { return loginEnabled.load(); };
    dependencies.loginItemClient.setEnabled = [](bool) {
      throw std::runtime_error("autostart: Permission denied");
    };
    dependencies.automationEntriesClient.snapshot = [this] { return automation; };
    dependencies.automationEntriesClient.activityUpdates = [this] {
      auto [stream, continuation] =
          AsyncStream<AutomationActivity>::make(BufferingPolicy::bufferingNewest(1));
      continuation.onTermination([this](StreamTermination) { ++subscriptionsEnded; });
      activity = std::move(continuation);
      return std::move(stream);
    };
    dependencies.automationEntriesClient.setEnabled = [](AutomationEntry, bool) {};
  }

  void build(S state = S{}) {
    store = std::make_unique<Store<F>>(
        std::move(state), F(std::make_shared<const Dependencies>(dependencies)), effects.options());
    // A window of its own, as the program shows it: it takes the width and
    // the selected tab's height by itself.
    window = std::make_unique<SettingsView>(store->view());
    view = window.get();
    view->show();
    effects.settle();
  }

  void selectTab(F::Tab tab) {
    view->tabs()->setCurrentIndex(static_cast<int>(tab));
    effects.settle();
  }

  // Clicks a control of the automation tab, scrolled into view first as a
  // user would (the tab scrolls when the screen is lower than it).
  void clickScrolledTo(const char* name) {
    QWidget* control = find(view, name);
    ASSERT_NE(control, nullptr);
    view->page(F::Tab::automation)->findChild<QScrollArea*>()->ensureWidgetVisible(control);
    QApplication::processEvents();
    click(control);
  }

  bool visible(const char* name) {
    auto* widget = find(view, name);
    return widget != nullptr && widget->isVisibleTo(view);
  }

  void TearDown() override {
    window.reset();
    store.reset();
  }

  testing::FailOnIssues failOnIssues;
  AppUpdateSnapshot update = AppUpdateSnapshot::unavailable();
  std::atomic<bool> loginEnabled{false};
  std::optional<AutomationEntriesSnapshot> automation = sampleSnapshot();
  std::optional<AsyncStream<AutomationActivity>::Continuation> activity;
  std::atomic<int> subscriptionsEnded{0};
  Dependencies dependencies;
  EffectQuiescence effects;
  std::unique_ptr<Store<F>> store;
  std::unique_ptr<SettingsView> window;
  SettingsView* view = nullptr;
};

TEST_F(SettingsViewTest, TheWindowLoadsWhenShownAndStopsFollowingWhenClosed) {
  update = AppUpdateSnapshot{false, false, false, false, {}, "1.4.0 (27)"};
  loginEnabled = true;
  build();
  EXPECT_EQ(view->width(), SettingsView::kWidth);
  auto* tabs = view->tabs();
  ASSERT_EQ(tabs->count(), 4);
  const char* titles[] = {"通用", "更新", "自动化", "实验性功能"};
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(tabs->tabText(index), QString::fromUtf8(titles[index]));
  }
  EXPECT_EQ(store->state().update.version, "1.4.0 (27)");
  EXPECT_TRUE(store->state().launchAtLogin);
  EXPECT_EQ(store->state().automation, sampleSnapshot());

  selectTab(F::Tab::automation);
  EXPECT_EQ(store->state().tab, F::Tab::automation);
  // Closing ends the activity subscription; reopening shows the tab chosen.
  view->hide();
  QApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitFor([&] { return subscriptionsEnded.load() == 1; }, 2000));
  view->show();
  effects.settle();
  EXPECT_EQ(view->tabs()->currentIndex(), 2);
}

TEST_F(SettingsViewTest, GeneralTabShowsARefusedLoginChangeAndWritesTheDisplaySettings) {
  build();
  EXPECT_FALSE(visible("settings.loginItemError"));
  click(find(view, "settings.launchAtLogin"));
  effects.settle();
  EXPECT_TRUE(visible("settings.loginItemError"));
  EXPECT_EQ(find<QLabel>(view, "settings.loginItemError")->text(),
            QStringLiteral("autostart: Permission denied"));
  EXPECT_FALSE(find<SettingsSwitch>(view, "settings.launchAtLogin")->isChecked());
  writeScreenshots(view, "settings-general");

  // The display settings are written straight into the shared settings.
  auto* battery = find<SettingsSwitch>(view, "settings.showBattery");
  EXPECT_TRUE(battery->isChecked());
  click(battery);
  EXPECT_FALSE(store->state().showBatteryInMenuBar.value());
  EXPECT_FALSE(battery->isChecked());
  // Another holder of the setting changing it shows here too.
  store->state().showMainWindowAtLaunch.set(false);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !find<SettingsSwitch>(view, "settings.showMainWindow")->isChecked(); }, 2000));
}

TEST_F(SettingsViewTest, ASettingThatCannotBeStoredIsSaidUnderItsSwitch) {
  // The preferences file of a read-only home.
  struct ReadOnlyPreferences final : PreferencesStore {
    std::optional<Json> value(std::string_view) const override { return std::nullopt; }
    void setValue(std::string_view, Json) override {
      throw OrvaneError::storage(
          "无法写入 /home/u/.config/OrvaneRuzezuv/com.orvane.OrvaneRuzezuv.json：文件系统只读");
    }
  };
  const UserSettings settings(std::make_shared<ReadOnlyPreferences>());
  build(S(settings));
  EXPECT_FALSE(visible("settings.saveError"));

  click(find(view, "settings.showBattery"));
  EXPECT_FALSE(find<SettingsSwitch>(view, "settings.showBattery")->isChecked());
  EXPECT_TRUE(visible("settings.saveError"));
  EXPECT_EQ(
      find<QLabel>(view, "settings.saveError")->text(),
      QStringLiteral("设置没有保存，下次启动时会恢复原来的值：读写本地文件失败：无法写入 "
                     "/home/u/.config/OrvaneRuzezuv/com.orvane.OrvaneRuzezuv.json：文件系统只读"));
  writeScreenshots(view, "settings-general-not-saved");

  // The labs switch says so in its own tab.
  selectTab(F::Tab::labs);
  EXPECT_FALSE(visible("settings.labsSaveError"));
  settings.experimentalCustomFirmware.set(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return visible("settings.labsSaveError"); }, 2000));
  EXPECT_TRUE(find<SettingsSwitch>(view, "settings.customFirmware")->isChecked());
  writeScreenshots(view, "settings-labs-not-saved");
}

TEST_F(SettingsViewTest, UpdatesTabEnablingFollowsTheSnapshot) {
  struct Case {
    const char* name;
    AppUpdateSnapshot snapshot;
    bool checkNow, autoCheck, autoDownload, downloadShown;
    const char* status;
  };
  const Case cases[] = {
      {"before the first snapshot", AppUpdateSnapshot::unavailable(), false, false, false, false,
       "此版本未启用应用内更新"},
      {"no updater, can check",
       {false, false, false, true, {}, "1"},
       true,
       false,
       false,
       false,
       "此版本未启用应用内更新"},
      {"updater, cannot check now",
       {true, true, false, false, {}, "1"},
       false,
       true,
       true,
       false,
       "尚未检查更新"},
      {"downloads without checks",
       {true, false, true, true, {}, "1"},
       true,
       true,
       false,
       true,
       "尚未检查更新"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    update = c.snapshot;
    build();
    selectTab(F::Tab::updates);
    EXPECT_EQ(find(view, "settings.checkNow")->isEnabled(), c.checkNow);
    EXPECT_EQ(find(view, "settings.autoCheck")->isEnabled(), c.autoCheck);
    EXPECT_EQ(find(view, "settings.autoDownload")->isEnabled(), c.autoDownload);
    EXPECT_EQ(find<SettingsSwitch>(view, "settings.autoDownload")->isChecked(), c.downloadShown);
    EXPECT_EQ(find<QLabel>(view, "settings.updateStatus")->text(), QString::fromUtf8(c.status));
    EXPECT_EQ(find<QLabel>(view, "settings.version")->text(),
              QStringLiteral("ORVANE Ruzezuv ") + QString::fromStdString(c.snapshot.version));
    EXPECT_TRUE(find<SymbolLabel>(view, "settings.updateSource")
                    ->textLabel()
                    ->text()
                    .indexOf(QStringLiteral("Apple")) < 0);
    // The usual Linux build: no updater, the package manager updates.
    if (&c == &cases[1]) writeScreenshots(view, "settings-updates");
  }

  // The changelog link: offered once the feed names an https page, never
  // as a link that cannot open.
  for (const auto& [notes, offered] : std::vector<std::pair<std::optional<std::string>, bool>>{
           {std::nullopt, false},
           {"http://updates.example.org/o/changes", false},
           {"https://updates.example.org/o/changes", true}}) {
    update = AppUpdateSnapshot{true, true, false, true, {}, "1"};
    update.releaseNotes = notes;
    build();
    selectTab(F::Tab::updates);
    auto* link = find(view, "settings.releaseNotes");
    EXPECT_EQ(link->isVisibleTo(view), offered) << notes.value_or("none");
    EXPECT_TRUE(link->isEnabled());
  }

  // Checks off: downloads go off and stop taking input in the same step.
  update = AppUpdateSnapshot{true, true, true, true, {}, "1"};
  build();
  selectTab(F::Tab::updates);
  update = AppUpdateSnapshot{true, false, false, true, {}, "1"};
  click(find(view, "settings.autoCheck"));
  EXPECT_FALSE(find<SettingsSwitch>(view, "settings.autoDownload")->isChecked());
  EXPECT_FALSE(find(view, "settings.autoDownload")->isEnabled());
  effects.settle();
}

TEST_F(SettingsViewTest, AutomationTabEnablingAndCopying) {
  automation.reset();
  S state;
  state.tab = F::Tab::automation;
  build(state);
  // Before a snapshot only the shortcut actions stand there.
  EXPECT_FALSE(visible("settings.automation.commandLine"));
  EXPECT_FALSE(visible("settings.automation.mcp"));
  EXPECT_TRUE(visible("settings.automation.shortcutsExample"));
  EXPECT_FALSE(visible("settings.automation.notice"));

  automation = sampleSnapshot();
  store->send(F::AutomationLoaded{automation});
  EXPECT_TRUE(visible("settings.automation.commandLine"));
  EXPECT_TRUE(find<SettingsSwitch>(view, "settings.automation.commandLine")->isChecked());
  EXPECT_FALSE(find<SettingsSwitch>(view, "settings.automation.mcp")->isChecked());
  EXPECT_TRUE(find(view, "settings.automation.commandLine.install")->isEnabled());
  EXPECT_FALSE(find(view, "settings.automation.commandLine.uninstall")->isEnabled());
  EXPECT_TRUE(find(view, "settings.automation.claudeDesktop.add")->isEnabled());
  EXPECT_EQ(find<ThemeButton>(view, "settings.automation.commandLine.install")->accessibleName(),
            QStringLiteral("安装到 ~/.local/bin…"));
  EXPECT_EQ(find<QLabel>(view, "settings.automation.claudeCode")->text(),
            QStringLiteral("没有找到 Claude Code"));
  EXPECT_TRUE(find<QLabel>(view, "settings.automation.commandLine.activity")
                  ->text()
                  .startsWith(QStringLiteral("最近：今天 ")));

  // The pasted command keeps every character of the path literal.
  clickScrolledTo("settings.automation.claudeCode.copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString(*AutomationStatusText::claudeCodeCommand(*automation)));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(
      QStringLiteral("'/home/a b/it'\\''s \"$(x)\"/orvane' mcp")));
  EXPECT_TRUE(visible("settings.automation.notice"));
  EXPECT_EQ(find<SymbolLabel>(view, "settings.automation.notice")->textLabel()->text(),
            QStringLiteral("已复制注册命令"));
  clickScrolledTo("settings.automation.mcp.copyJSON");
  EXPECT_TRUE(
      QGuiApplication::clipboard()->text().startsWith(QStringLiteral("{\n  \"mcpServers\"")));
  clickScrolledTo("settings.automation.shortcutsExample.copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString(AutomationStatusText::shortcutsExampleCall()));
  writeScreenshots(view, "settings-automation");
  // And its lower half, scrolled down.
  auto* scroll = view->page(F::Tab::automation)->findChild<QScrollArea*>();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  writeScreenshots(view, "settings-automation-end");
  scroll->verticalScrollBar()->setValue(0);

  // While a setup step runs, neither install nor register takes input.
  store->send(BindingAction<S>::set(&S::isPerformingAutomationSetup, true));
  EXPECT_FALSE(find(view, "settings.automation.commandLine.install")->isEnabled());
  EXPECT_FALSE(find(view, "settings.automation.claudeDesktop.add")->isEnabled());
  EXPECT_TRUE(find(view, "settings.automation.claudeCode.copy")->isEnabled());

  // A linked tool can be removed, not installed; without a launch nothing copies.
  AutomationEntriesSnapshot linked = sampleSnapshot();
  linked.commandLineTool = CommandLineToolStatus::linkedToBundledTool("/usr/local/bin/orvane");
  linked.launch.reset();
  store->send(BindingAction<S>::set(&S::isPerformingAutomationSetup, false));
  store->send(F::AutomationLoaded{linked});
  EXPECT_FALSE(find(view, "settings.automation.commandLine.install")->isEnabled());
  EXPECT_TRUE(find(view, "settings.automation.commandLine.uninstall")->isEnabled());
  EXPECT_FALSE(find(view, "settings.automation.claudeDesktop.add")->isEnabled());
  EXPECT_FALSE(find(view, "settings.automation.claudeCode.copy")->isEnabled());
  EXPECT_FALSE(find(view, "settings.automation.mcp.copyJSON")->isEnabled());

  // An error notice.
  store->send(F::AutomationSetupFinished{{"已取消管理员授权", true}});
  effects.settle();
  auto* notice = find<SymbolLabel>(view, "settings.automation.notice");
  EXPECT_EQ(notice->textLabel()->text(), QStringLiteral("已取消管理员授权"));
}

TEST_F(SettingsViewTest, ALongLinkDirectoryIsShortenedInTheMiddleOfTheInstallButton) {
  const std::string directory =
      "/home/someone/src/orvane/orvane-ruzezuv-checkouts/a-feature-branch/build/run-simulation/bin";
  automation->linkDirectory = directory;
  S state;
  state.tab = F::Tab::automation;
  build(state);
  auto* install = find<ThemeButton>(view, "settings.automation.commandLine.install");
  ASSERT_NE(install, nullptr);
  const QString title =
      QStringLiteral("安装到 ") + QString::fromStdString(directory) + QChar(0x2026);
  EXPECT_EQ(install->accessibleName(), title);
  EXPECT_EQ(install->toolTip(), title);
  EXPECT_LT(install->width(), install->sizeHint().width());
  // The row stays inside the window: nothing of it is cut off at the edge.
  writeScreenshots(view, "settings-automation-long-link");
}

// The heights a window takes, one per resize.
struct HeightsTaken final : QObject {
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      heights.push_back(static_cast<QResizeEvent*>(event)->size().height());
    }
    return false;
  }
  std::vector<int> heights;
};

// Switching tabs leaves the window's top, and so the tab bar, under the
// pointer that clicked it, also low on the screen: a taller tab grows the
// window downwards, the automation tab only as far as the screen's free
// area, where it scrolls; a shorter one shortens it. On the way the window
// takes no other height (the two pages' together, for a moment).
TEST_F(SettingsViewTest, SwitchingTabsKeepsTheTabBarWhereItWasClicked) {
  build();
  HeightsTaken taken;
  view->installEventFilter(&taken);
  const QRect available = view->screen()->availableGeometry();
  std::map<F::Tab, int> heights;
  for (const F::Tab tab : {F::Tab::updates, F::Tab::labs, F::Tab::general}) {
    selectTab(tab);
    heights[tab] = view->height();
  }
  const int tallest =
      std::max({heights[F::Tab::general], heights[F::Tab::updates], heights[F::Tab::labs]});
  ASSERT_LT(tallest + 20, available.height()) << "a screen too low for the test";
  // Room below for every tab but the automation tab.
  const QPoint placed(available.left() + 40, available.bottom() + 1 - tallest - 20);
  view->move(placed);
  effects.settle();
  ASSERT_EQ(view->y(), placed.y());

  for (const F::Tab tab : {F::Tab::labs, F::Tab::updates, F::Tab::automation, F::Tab::general}) {
    SCOPED_TRACE(F::rawValue(tab));
    taken.heights.clear();
    selectTab(tab);
    EXPECT_EQ(taken.heights, std::vector<int>{view->height()});
    EXPECT_EQ(view->y(), placed.y()) << "the tab bar moved";
    EXPECT_EQ(view->x(), placed.x());
    EXPECT_LE(view->frameGeometry().bottom(), available.bottom());
    if (tab == F::Tab::automation) {
      EXPECT_EQ(view->frameGeometry().bottom(), available.bottom());
      auto* scroll = view->page(F::Tab::automation)->findChild<QScrollArea*>();
      EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the tab does not scroll";
    } else {
      EXPECT_EQ(view->height(), heights[tab]);
    }
  }
}

// The window opens with no control focused (the tab bar came first, and
// the arrow keys switched tabs under a focus no one saw); Tab then goes to
// the tabs and on to the first switch, each marked so that it is seen in
// either appearance.
TEST_F(SettingsViewTest, TheWindowOpensWithNoControlFocusedAndTabShowsWhereTheFocusGoes) {
  build();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  EXPECT_EQ(QApplication::focusWidget(), view);

  pressKey(view, Qt::Key_Tab);
  QTabBar* tabs = view->tabs();
  ASSERT_EQ(QApplication::focusWidget(), tabs);
  const QRect tab(tabs->mapTo(view, tabs->tabRect(tabs->currentIndex()).topLeft()),
                  tabs->tabRect(tabs->currentIndex()).size());
  pressKey(tabs, Qt::Key_Tab);
  auto* launchAtLogin = find<SettingsSwitch>(view, "settings.launchAtLogin");
  ASSERT_EQ(QApplication::focusWidget(), launchAtLogin);
  for (const auto look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(look == Appearance::dark ? "dark" : "light");
    // Along more than the outline of the tab, or of the switch, is long.
    EXPECT_GT(focusMarkPixels(view, tabs, look, tab), 2 * (tab.width() + tab.height()));
    EXPECT_GT(focusMarkPixels(view, launchAtLogin, look),
              2 * (launchAtLogin->width() + launchAtLogin->height()));
  }
  writeScreenshots(view, "settings-focus-switch");
  tabs->setFocus(Qt::TabFocusReason);
  writeScreenshots(view, "settings-focus-tabs");
}

// Every stop of Tab is a control, which shows where the focus is: a scroll
// area that took the focus would hide it from the user.
TEST_F(SettingsViewTest, TabStopsOnlyOnControlsInEveryTab) {
  build();
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  for (const F::Tab tab : F::kAllTabs) {
    SCOPED_TRACE(static_cast<int>(tab));
    selectTab(tab);
    view->setFocus(Qt::OtherFocusReason);
    for (int stop = 0; stop < 24; ++stop) {
      pressKey(QApplication::focusWidget(), Qt::Key_Tab);
      const QWidget* focused = QApplication::focusWidget();
      ASSERT_NE(focused, nullptr);
      EXPECT_EQ(qobject_cast<const QAbstractScrollArea*>(focused), nullptr)
          << "stop " << stop << ": " << focused->metaObject()->className();
    }
  }
}

// In a window too short for the automation tab, a control that Tab or
// Backtab brings the focus to from the tab bar is scrolled into view.
TEST_F(SettingsViewTest, TheKeyboardsFocusComingIntoTheAutomationTabIsScrolledIntoView) {
  build();
  selectTab(F::Tab::automation);
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  view->setMinimumHeight(0);
  view->resize(view->width(), 260);
  QApplication::processEvents();
  auto* scroll = view->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the tab fits: nothing to scroll";
  const auto inView = [scroll](const QWidget* focused) {
    const QRect shown(focused->mapTo(scroll->viewport(), QPoint()), focused->size());
    return scroll->viewport()->rect().contains(shown);
  };
  for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
    scroll->verticalScrollBar()->setValue(
        key == Qt::Key_Tab ? scroll->verticalScrollBar()->maximum() : 0);
    view->tabs()->setFocus(Qt::TabFocusReason);
    pressKey(view->tabs(), key);
    const QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(scroll->widget()->isAncestorOf(focused)) << focused->metaObject()->className();
    EXPECT_TRUE(inView(focused)) << focused->objectName().toStdString();
  }
}

class RiskSheetTest : public SettingsViewTest {
 protected:
  CustomFirmwareRiskSheet* openSheet() {
    S state;
    state.tab = F::Tab::labs;
    build(state);
    click(find(view, "settings.customFirmware"));
    QApplication::processEvents();
    return view->riskSheet();
  }
};

TEST_F(RiskSheetTest, TurningTheSwitchOnAsksFirstAndReturnWaitsForTheAcknowledgement) {
  CustomFirmwareRiskSheet* sheet = openSheet();
  // The switch stays off while the sheet asks.
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(find<SettingsSwitch>(view, "settings.customFirmware")->isChecked());
  EXPECT_FALSE(store->state().customFirmwareEnabled.value());
  auto* confirm = find(sheet, "settings.customFirmware.confirm");
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_EQ(sheet->width(), 420);
  writeScreenshots(view, "settings-labs");
  writeScreenshots(sheet, "settings-risk-sheet");

  pressKey(sheet, Qt::Key_Return);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(store->state().customFirmwareEnabled.value());

  click(find(sheet, "settings.customFirmware.acknowledge"));
  EXPECT_TRUE(store->state().riskAcknowledged);
  EXPECT_TRUE(confirm->isEnabled());
  pressKey(sheet, Qt::Key_Return);
  EXPECT_TRUE(store->state().customFirmwareEnabled.value());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(store->state().riskAcknowledged);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return find<SettingsSwitch>(view, "settings.customFirmware")->isChecked(); }, 2000));

  // Off: at once, without a sheet.
  click(find(view, "settings.customFirmware"));
  EXPECT_FALSE(store->state().customFirmwareEnabled.value());
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(RiskSheetTest, EscapeCancelsAndClosingTheWindowOnlyDismisses) {
  CustomFirmwareRiskSheet* sheet = openSheet();
  click(find(sheet, "settings.customFirmware.acknowledge"));
  pressKey(sheet, Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(store->state().isConfirmingCustomFirmware);
  EXPECT_FALSE(store->state().riskAcknowledged);
  EXPECT_FALSE(store->state().customFirmwareEnabled.value());

  // Opened again: the box is clear; ticked, then the window closed.
  click(find(view, "settings.customFirmware"));
  QApplication::processEvents();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(find<QCheckBox>(sheet, "settings.customFirmware.acknowledge")->isChecked());
  click(find(sheet, "settings.customFirmware.acknowledge"));
  sheet->close();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(store->state().isConfirmingCustomFirmware);
  EXPECT_TRUE(store->state().riskAcknowledged);
  EXPECT_FALSE(store->state().customFirmwareEnabled.value());

  // The cancel button clears the tick too.
  click(find(view, "settings.customFirmware"));
  QApplication::processEvents();
  click(find(sheet, "settings.customFirmware.cancel"));
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(store->state().riskAcknowledged);
}

// The sheet opens with no control focused; Tab marks the check box and
// each button, the prominent "开启" too, so that it is seen in either
// appearance.
TEST_F(RiskSheetTest, TabShowsTheFocusOnTheCheckBoxAndBothButtons) {
  CustomFirmwareRiskSheet* sheet = openSheet();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  EXPECT_EQ(QApplication::focusWidget(), sheet);
  pressKey(sheet, Qt::Key_Tab);
  auto* acknowledge = find(sheet, "settings.customFirmware.acknowledge");
  EXPECT_EQ(QApplication::focusWidget(), acknowledge);
  pressKey(acknowledge, Qt::Key_Space);
  ASSERT_TRUE(store->state().riskAcknowledged);

  for (const auto look : {Appearance::light, Appearance::dark}) {
    for (const char* name : {"settings.customFirmware.acknowledge",
                             "settings.customFirmware.cancel", "settings.customFirmware.confirm"}) {
      SCOPED_TRACE(std::string(name) + (look == Appearance::dark ? " dark" : " light"));
      QWidget* control = find(sheet, name);
      EXPECT_GT(focusMarkPixels(sheet, control, look), 2 * (control->width() + control->height()));
    }
  }
  writeScreenshots(sheet, "settings-risk-sheet-focus-confirm");
  find(sheet, "settings.customFirmware.cancel")->setFocus(Qt::TabFocusReason);
  writeScreenshots(sheet, "settings-risk-sheet-focus-cancel");
}

}  // namespace
}  // namespace orvane::settingsviewtest
