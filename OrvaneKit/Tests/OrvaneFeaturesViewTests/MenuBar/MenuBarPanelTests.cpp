/*
 * Drives the menu bar panel, its battery ring, its tray label and its popup placement through a
 * live MenuBarFeature store, using data from the menu bar fixtures. PanelTest builds a state,
 * wires Dependencies so reads answer with what the state already shows, creates the store and then
 * the panel over the store's view on a stage, and lets effects settle before finding widgets by
 * object name. Panels taken off the stage as windows of their own are deleted by the test or by
 * dropPanel, always before the store goes. LabelTest posts store changes to the Qt main thread, so
 * its checks wait for the label's changed signal.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "EffectQuiescence.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SegmentedPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/BatteryRing.hpp"
#include "OrvaneFeatures/MenuBar/Views/MenuBarLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/MenuBarPanel.hpp"
#include "OrvaneFeatures/MenuBar/Views/PresetMenu.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"
#include "OrvaneFeaturesTests/MenuBar/MenuBarFixtures.hpp"
#include "OrvaneFeaturesTests/Support/FailOnIssues.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::menubarpaneltest {
namespace {

using namespace viewtest;
using namespace menubartest;
using F = MenuBarFeature;
using S = F::State;

// Both keyboards pass true as the fourth argument; only the unavailable-interface test passes
// false.
const KeyboardSummary kWireless = keyboard(kTarok75, 0x01100000, true, 2, "TAROK 75");
const KeyboardSummary kWired = keyboard(kBoard8Rgb, 0x01200000, true, 2, "BOARD 8.0");

// A state showing `keyboards`, the first loaded with `read`.
S shown(std::vector<KeyboardSummary> keyboards, std::optional<VendorSnapshot> read) {
  S state;
  state.keyboards = std::move(keyboards);
  // Only with a read is the first keyboard's snapshot loaded and made the snapshotID; keyboards
  // must then be non-empty, since front() is taken.
  if (read) {
    state.snapshot = Loadable<VendorSnapshot>::loaded(*read);
    state.snapshotID = state.keyboards.front().id;
  }
  // computeLabel runs last so the tray label reflects the keyboards and snapshot just set.
  state.label = state.computeLabel();
  return state;
}

using testing::deviceinfo::blockUntilCancelled;

// A panel over a live store whose clients answer with what the state
// already shows, so that the read every showing starts changes nothing that
// is drawn; without a read to give, and for writes, they never answer.
class PanelTest : public ::testing::Test {
 protected:
  void build(S state, const std::function<void(Dependencies&)>& customize = {}) {
    // The fake client answers with the state's own loaded snapshot, if it has one.
    const std::optional<VendorSnapshot> read =
        state.snapshot.value() ? std::optional(*state.snapshot.value()) : std::nullopt;
    dependencies.clock = systemClock();
    // A fixed now and incrementing UUIDs make time- and id-dependent state the same on every run.
    dependencies.now = [] { return std::chrono::sys_seconds{std::chrono::seconds{1'800'000'000}}; };
    dependencies.uuid = UUIDGenerator::incrementing();
    // Without a read the client blocks until cancelled, so *read is never reached on an empty
    // optional.
    dependencies.keyboardClient.vendorSnapshot = [read](const KeyboardSummary&) {
      if (!read) blockUntilCancelled();
      return *read;
    };
    dependencies.presetClient.presets = [presets = state.presets] { return presets; };
    dependencies.keyTestClient.openAccessSettings = [this] { ++guidanceOpened; };
    // Writes never answer, so every request stays pending for the whole test.
    dependencies.configurationClient.applyIntent =
        [](const ConfigurationIntent&, const KeyboardSummary&) -> KeyboardConfiguration {
      blockUntilCancelled();
    };
    // customize edits the member before it is copied into the store's shared Dependencies, so its
    // overrides replace the defaults set above.
    if (customize) customize(dependencies);
    // The old panel goes before the store it shows.
    dropPanel();
    store = std::make_unique<Store<F>>(
        std::move(state), F(std::make_shared<const Dependencies>(dependencies)), effects.options());
    // Each shell callback appends one word to calls, which lets the footer test check both that
    // each fired and in what order.
    panel = new MenuBarPanel(store->view(), {.onOpenMainWindow = [this] { calls += "main "; },
                                             .onQuit = [this] { calls += "quit "; },
                                             .onOpenDiagnostics = [this] { calls += "diag "; },
                                             .onOpenSettings = [this] { calls += "settings "; }});
    // The stage is 40 wider than the panel; tests still expect the panel at exactly kWidth on it.
    stage = std::make_unique<Stage>(MenuBarPanel::kWidth + 40);
    stage->add(panel);
    stage->layOut();
  }

  // Writes the panel's screenshots as the shell shows it: a window of its
  // own, as high as its content at its width.
  void screenshot(const char* name) {
    // Unparented, the panel becomes a top-level window; popUp with an empty rectangle shows it
    // with no tray icon beside it, the case other tests call the tool window.
    panel->setParent(nullptr);
    panel->popUp(QRect());
    writeScreenshots(panel, name);
  }

  // The panel, on the stage or taken out of it, and the stage.
  void dropPanel() {
    // A panel without a parent belongs to the test and is deleted here; one still parented is left
    // to its parent. Clearing the pointer keeps a later call from deleting it twice.
    if (panel != nullptr && panel->parent() == nullptr) delete panel;
    panel = nullptr;
    stage.reset();
  }

  bool visible(const char* name) {
    auto* widget = find(panel, name);
    // isVisibleTo asks about the panel's own hierarchy, so it answers whether or not the panel is
    // on screen; a missing widget counts as hidden.
    return widget != nullptr && widget->isVisibleTo(panel);
  }

  void TearDown() override {
    // The panel is built over the store's view, so it goes first, as in build.
    dropPanel();
    store.reset();
  }

  testing::FailOnIssues failOnIssues;
  // Edited by build and customize, then copied when the store is made; later edits do not reach a
  // running store.
  Dependencies dependencies;
  // Lets the effects the showing started deliver what they send.
  EffectQuiescence effects;
  std::unique_ptr<Store<F>> store;
  std::unique_ptr<Stage> stage;
  MenuBarPanel* panel = nullptr;
  std::string calls;
  // Atomic, and polled with qWaitFor, because the guidance call need not happen during the click
  // itself.
  std::atomic<int> guidanceOpened{0};
};

TEST_F(PanelTest, WithoutAKeyboardItShowsTheEmptyStateAndTheFooter) {
  S state;
  // An error message is set, yet with no keyboard the test expects only the empty state, no error
  // notice and a disabled refresh.
  state.errorMessage = "不显示";
  build(state);
  effects.settle();
  EXPECT_TRUE(visible("menubar.empty"));
  EXPECT_FALSE(visible("menubar.devicePicker"));
  EXPECT_FALSE(visible("menubar.error"));
  EXPECT_FALSE(find(panel, "menubar.refresh")->isEnabled());
  EXPECT_EQ(panel->width(), MenuBarPanel::kWidth);
  EXPECT_EQ(find(panel, "menubar.empty")->accessibleName(),
            QStringLiteral("未检测到 ORVANE 键盘，用 USB 线连接键盘后会自动出现"));
  screenshot("menubar-panel-empty");
}

TEST_F(PanelTest, AWirelessKeyboardShowsItsHeaderControlsAndPresets) {
  S state = shown({kWireless, kWired},
                  snapshot(configuration(1, settings(2, 3, 2, false, {0x3B, 0x82, 0xF6})),
                           battery(85), wiredStatus()));
  // Wider than the panel, narrower than the screen; and wider than the screen.
  const std::string longName = "Borealis" + std::string(30, 'W') + " & <b>";
  // longName has 44 characters, ampersand and markup included; overlong has 8 + 200 = 208.
  const std::string overlong = "Borealis" + std::string(200, 'W');
  state.presets = {preset(1, "夜间 & 蓝光", std::nullopt, settings(3, 1)),
                   preset(2, "<b>办公</b>", kTarok75, settings(0, 4)),
                   preset(3, longName, std::nullopt, settings()),
                   preset(4, overlong, std::nullopt, settings())};
  build(state);
  effects.settle();
  EXPECT_TRUE(visible("menubar.devicePicker"));
  auto* picker = find<QComboBox>(panel, "menubar.devicePicker");
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(0), QStringLiteral("ORVANE QV TAROK 75 · 01100000"));
  EXPECT_EQ(picker->itemText(1), QStringLiteral("ORVANE QV BOARD 8.0 TKL RGB · 01200000"));
  EXPECT_EQ(picker->currentIndex(), 0);
  EXPECT_EQ(find<QLabel>(panel, "menubar.device")->accessibleName(),
            QStringLiteral("ORVANE QV TAROK 75"));
  EXPECT_EQ(find<QLabel>(panel, "menubar.connection")->text(), QStringLiteral("有线 USB"));
  EXPECT_EQ(find<QLabel>(panel, "menubar.firmware")->text(), QStringLiteral("固件 0.1.1.7"));
  EXPECT_TRUE(visible("menubar.battery"));
  EXPECT_EQ(find(panel, "menubar.battery")->accessibleName(), QStringLiteral("电量 85%"));
  EXPECT_TRUE(visible("menubar.summary"));
  EXPECT_FALSE(visible("menubar.configuring"));
  EXPECT_FALSE(visible("menubar.unsupported"));
  EXPECT_FALSE(visible("menubar.unavailable"));
  EXPECT_TRUE(find(panel, "menubar.refresh")->isEnabled());
  auto* profiles = find<SegmentedPicker>(panel, "menubar.profile");
  ASSERT_EQ(profiles->count(), 3);
  EXPECT_EQ(profiles->selectedIndex(), 1);
  EXPECT_EQ(profiles->segment(0)->text(), QStringLiteral("配置 1"));
  EXPECT_TRUE(visible("menubar.color.random"));
  EXPECT_TRUE(findAll(panel, "menubar.color.picker").isEmpty());
  // Presets are named verbatim in the menu: "&" is no mnemonic, markup no
  // markup, and a name wider than the panel stays whole. Only a name that
  // would take the menu off its screen ends in "…", shortened as far as the
  // screen asks and no further, and shows whole in its item's tooltip.
  auto* presets = panel->findChild<PresetMenu*>();
  QMenu* menu = presets->menu();
  ASSERT_EQ(menu->actions().size(), 4);
  // The menu must be open for its geometry, screen and cut-text checks.
  click(presets->button());
  ASSERT_TRUE(menu->isVisible());
  const auto items = menu->actions();
  // Qt reads a single & as a mnemonic marker, so the item's text doubles it to show one.
  EXPECT_EQ(items[0]->text(), QStringLiteral("夜间 && 蓝光"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("<b>办公</b>"));
  EXPECT_EQ(items[2]->text(), menuText(longName));
  const QFontMetrics metrics(menu->font());
  EXPECT_GT(metrics.horizontalAdvance(qText(longName)), MenuBarPanel::kWidth);
  const QString shortened = items[3]->text();
  EXPECT_TRUE(shortened.startsWith(QStringLiteral("BorealisWWW"))) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith(QStringLiteral("…"))) << shortened.toStdString();
  // The whole overlong name is kept in the item's tooltip, as plain text.
  EXPECT_EQ(items[3]->toolTip(), plainToolTip(overlong));
  EXPECT_TRUE(menu->toolTipsVisible());
  const QRect screen = menu->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(menu->geometry()));
  // The menu is on screen yet less than two W widths narrower than the screen, so the name was
  // shortened no further than needed.
  EXPECT_GT(menu->width(), screen.width() - 2 * metrics.horizontalAdvance(u'W'));
  // cutTexts must find no text clipped in the open menu.
  EXPECT_TRUE(cutTexts(menu).isEmpty()) << cutTexts(menu).join(u'\n').toStdString();
  writeScreenshots(menu, "menubar-presets");
  menu->hide();
  screenshot("menubar-panel");

  // Choosing the other keyboard selects it.
  picker->activated(1);
  EXPECT_EQ(store->state().selectedID, kWired.id);
}

TEST_F(PanelTest, ControlsSendTheirQuickChanges) {
  S state = shown({kWireless}, snapshot(configuration(0, settings(2, 2)), battery(60)));
  state.presets = {preset(1, "全亮", std::nullopt, settings(2, 4))};
  build(state);
  effects.settle();
  // Writes never answer, so each change shows at once in the displayed settings and configuration
  // while its request stays pending; with the preset triggered last there are four requests.
  click(find(panel, "menubar.effect.0"));
  EXPECT_EQ(store->state().displayedSettings()->effect, 0);
  click(find<SegmentedPicker>(panel, "menubar.profile")->segment(2));
  EXPECT_EQ(store->state().displayedConfiguration()->activeProfile, 2);
  click(find(panel, "menubar.color.random"));
  EXPECT_TRUE(store->state().displayedSettings()->randomColor);
  // Shown at once: the configuring line appears.
  EXPECT_TRUE(visible("menubar.configuring"));
  panel->findChild<PresetMenu*>()->menu()->actions()[0]->trigger();
  EXPECT_EQ(store->state().requests.size(), 4u);
}

TEST_F(PanelTest, TheConfiguringLineNeverChangesThePanelsHeight) {
  S state = shown({kWireless}, snapshot(configuration(), battery(60)));
  build(state);
  effects.settle();
  // Laid out again before measuring, so the first height is the settled one.
  stage->layOut();
  const int before = panel->height();
  const QRect line = find(panel, "menubar.configuring")->geometry();
  click(find<BrightnessPicker>(panel, "menubar.brightness")->segment(4));
  // processEvents lets the click's state change reach the widgets before the second layout.
  QApplication::processEvents();
  stage->layOut();
  EXPECT_TRUE(visible("menubar.configuring"));
  EXPECT_EQ(panel->height(), before);
  // The configuring line keeps the geometry it had before it showed, so showing it moves nothing.
  EXPECT_EQ(find(panel, "menubar.configuring")->geometry(), line);
  screenshot("menubar-panel-configuring");
}

TEST_F(PanelTest, AKeyboardOutsideTheCatalogCanOnlyBeLookedAt) {
  // No read is given, so the client blocks; an unknown keyboard gets a notice, no battery and a
  // disabled refresh.
  build(shown({keyboard(kUnknown, 0x01300000, true, 2, "Mystery")}, std::nullopt));
  effects.settle();
  EXPECT_TRUE(visible("menubar.unsupported"));
  EXPECT_FALSE(visible("menubar.battery"));
  EXPECT_FALSE(visible("menubar.unavailable"));
  EXPECT_FALSE(find(panel, "menubar.refresh")->isEnabled());
  screenshot("menubar-panel-unsupported");
}

TEST_F(PanelTest, AKnownKeyboardWithoutItsInterfaceSaysSo) {
  // With false as the fourth argument and no read, the keyboard is shown as known but unavailable.
  build(shown({keyboard(kTarok75, 0x01100000, false, 2, "TAROK 75")}, std::nullopt));
  effects.settle();
  EXPECT_TRUE(visible("menubar.unavailable"));
  EXPECT_FALSE(visible("menubar.profile"));
  EXPECT_FALSE(visible("menubar.unsupported"));
  EXPECT_FALSE(find(panel, "menubar.refresh")->isEnabled());
  // Before its first reading the ring shows a dash.
  EXPECT_EQ(find(panel, "menubar.battery")->accessibleName(), QStringLiteral("电量未知"));
}

TEST_F(PanelTest, TheFirstReadShowsBothProgressIndicators) {
  S state = shown({kWireless}, std::nullopt);
  // The snapshot is explicitly loading, and with no read the client never answers, so every check
  // sees the first-read state.
  state.snapshot = Loadable<VendorSnapshot>::loading();
  build(state);
  // The read fails in this test; look before it has answered.
  EXPECT_TRUE(visible("menubar.loading"));
  // The second indicator sits beside the battery ring, in the ring's parent widget.
  EXPECT_TRUE(find(panel, "menubar.battery")
                  ->parentWidget()
                  ->findChild<ActivityIndicator*>()
                  ->isVisibleTo(panel));
  EXPECT_FALSE(visible("menubar.profile"));
  screenshot("menubar-panel-loading");
}

TEST_F(PanelTest, TheMissingAccessErrorOffersTheGuidance) {
  S state = shown({kWired}, snapshot());
  // The state opens already carrying the access-denied message, the case in which the notice
  // offers its settings button.
  state.errorMessage = message(OrvaneError::accessDenied());
  // Every read fails the same way: the notice stays.
  build(state, [](Dependencies& d) {
    d.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
      throw OrvaneError::accessDenied();
    };
  });
  effects.settle();
  EXPECT_TRUE(visible("menubar.error"));
  EXPECT_TRUE(visible("menubar.openSettings"));
  click(find(panel, "menubar.openSettings"));
  // Waits up to two seconds for the guidance call, which need not arrive within the click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return guidanceOpened.load() == 1; }, 2000));
  EXPECT_EQ(guidanceOpened.load(), 1);
  screenshot("menubar-panel-error");

  // Any other message: the notice without its button, shown verbatim.
  S other = shown({kWired}, snapshot());
  other.errorMessage = "<i>键盘没有响应</i>";
  // build drops the first panel and store and starts again; this read throws a plain
  // runtime_error, and its markup must show unformatted.
  build(other, [](Dependencies& d) {
    d.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
      throw std::runtime_error("<i>键盘没有响应</i>");
    };
  });
  effects.settle();
  EXPECT_TRUE(visible("menubar.error"));
  EXPECT_FALSE(visible("menubar.openSettings"));
  auto* text = find<SymbolLabel>(panel, "menubar.error")->textLabel();
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_EQ(text->text(), QStringLiteral("<i>键盘没有响应</i>"));
}

TEST_F(PanelTest, TheFooterCallsTheShell) {
  // No settling: right after the clicks calls must already hold all four words in click order.
  build(S{});
  for (const char* name :
       {"menubar.openMain", "menubar.diagnostics", "menubar.settings", "menubar.quit"}) {
    click(find(panel, name));
  }
  EXPECT_EQ(calls, "main diag settings quit ");
  auto* quit = find<QToolButton>(panel, "menubar.quit");
  EXPECT_EQ(quit->accessibleName(), QStringLiteral("退出"));
  EXPECT_EQ(quit->size(), QSize(26, 26));
}

TEST_F(PanelTest, EveryShowingLoadsThePresetsAgain) {
  const auto night = preset(1, "夜间", std::nullopt, settings());
  // Shared through a shared_ptr so the client lambda, copied into the store's Dependencies, and
  // the test count into the same atomic.
  auto loads = std::make_shared<std::atomic<int>>(0);
  build(S{}, [&](Dependencies& d) {
    d.presetClient.presets = [loads, night] {
      ++*loads;
      return std::vector{night};
    };
  });
  effects.settle();
  EXPECT_EQ(loads->load(), 1);
  EXPECT_EQ(store->state().presets, std::vector{night});
  // Hiding and showing again is a new showing, which loads the presets a second time.
  panel->hide();
  panel->show();
  effects.settle();
  EXPECT_EQ(loads->load(), 2);
}

TEST_F(PanelTest, AsAWindowOfItsOwnItsHeightFollowsTheContent) {
  build(S{});
  // Taken out of the stage, as the shell shows it where the tray gives no place.
  panel->setParent(nullptr);
  panel->popUp(QRect());
  QApplication::processEvents();
  const int empty = panel->height();
  EXPECT_EQ(panel->width(), MenuBarPanel::kWidth);
  // As a top-level window its height equals its size hint, and it follows the hint as keyboards
  // arrive and leave.
  EXPECT_EQ(empty, panel->sizeHint().height());
  // The first read under way: the header and the loading bar.
  store->send(F::KeyboardsUpdated{{kWireless}});
  QApplication::processEvents();
  EXPECT_NE(panel->height(), empty);
  EXPECT_EQ(panel->height(), panel->sizeHint().height());
  store->send(F::KeyboardsUpdated{{}});
  QApplication::processEvents();
  EXPECT_EQ(panel->height(), empty);
  panel->hide();
  // Unparented, the panel is deleted here and the pointer cleared, so TearDown leaves it alone.
  delete panel;
  panel = nullptr;
}

TEST_F(PanelTest, EscapePutsThePanelAwayAsPopupOrToolWindow) {
  build(S{});
  panel->setParent(nullptr);
  // Where the tray gives no place (a tool window), then next to the icon.
  for (const QRect& trayIcon : {QRect(), QRect(600, 0, 24, 24)}) {
    panel->popUp(trayIcon);
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    // Also with the focus inside, on a control that leaves Escape alone.
    QWidget* control = panel->findChild<QAbstractButton*>();
    if (control != nullptr) control->setFocus(Qt::OtherFocusReason);
    // The key goes to whichever widget has focus, falling back to the panel.
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible()) << (trayIcon.isEmpty() ? "tool window" : "popup");
  }
  delete panel;
  panel = nullptr;
}

// The panel opens with no control focused, as a popup beside its icon or as
// a window of its own: Qt focused its first control, the keyboard picker,
// without showing it, and the arrow keys then switched keyboards. Tab goes
// from the picker through the panel in the order it shows its controls, each
// marked: the lighting controls, which come with the keyboard's read, no
// longer after the footer.
TEST_F(PanelTest, OpensWithNoControlFocusedAndTabGoesThroughItInItsOrderOnScreen) {
  S state = shown({kWireless, kWired}, snapshot(configuration(1, settings(2, 3)), battery(85)));
  state.presets = {preset(1, "全亮", std::nullopt, settings(2, 4))};
  build(state);
  effects.settle();
  panel->setParent(nullptr);
  for (const QRect& trayIcon : {QRect(), QRect(600, 0, 24, 24)}) {
    SCOPED_TRACE(trayIcon.isEmpty() ? "tool window" : "popup");
    panel->popUp(trayIcon);
    if (trayIcon.isEmpty()) {
      // Only the tool window is waited on to become active; the popup case goes straight on.
      ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    }
    settleLayouts();
    // Right after opening, focus is on the panel itself, not on any control.
    ASSERT_EQ(QApplication::focusWidget(), panel)
        << QApplication::focusWidget()->metaObject()->className();

    std::vector<QRect> places;
    // Each stop is reported with the widget focused there; its rectangle in panel coordinates must
    // read after the previous stop's.
    const std::vector<QWidget*> stops = tabStops([&](QWidget* focused) {
      const QRect place(focused->mapTo(panel, QPoint(0, 0)), focused->size());
      if (!places.empty()) {
        EXPECT_TRUE(readsAfter(places.back(), place))
            << focused->metaObject()->className() << " " << focused->accessibleName().toStdString()
            << " before the previous stop";
      }
      places.push_back(place);
    });
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front()->objectName(), QStringLiteral("menubar.devicePicker"));
    EXPECT_EQ(stops.back()->objectName(), QStringLiteral("menubar.quit"));
    // Every visible, enabled control that takes Tab focus must appear among the stops.
    for (QWidget* control : panel->findChildren<QWidget*>()) {
      if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(panel) &&
          control->isEnabled()) {
        EXPECT_NE(std::find(stops.begin(), stops.end(), control), stops.end())
            << control->objectName().toStdString() << " is no stop";
      }
    }
    if (trayIcon.isEmpty()) {
      // Focus marks are checked, and screenshots with the picker and the quit button focused
      // written, for the tool window only.
      expectFocusMarked(panel, stops);
      for (const auto& [control, screenshot] :
           {std::pair{"menubar.devicePicker", "menubar-panel-focus-picker"},
            std::pair{"menubar.quit", "menubar-panel-focus-footer"}}) {
        find(panel, control)->setFocus(Qt::TabFocusReason);
        writeScreenshots(panel, screenshot);
      }
    }
    panel->hide();
  }
  delete panel;
  panel = nullptr;
}

TEST(BatteryRing, TintBoltAndSpokenText) {
  struct Case {
    std::optional<int> percent;
    bool charging;
    bool low;
    const char* spoken;
  };
  // Below 20 the tint is danger unless charging; 20 and an unknown level are success. The gauge
  // shows the percent or a dash, with fraction percent / 100, or 0 when unknown.
  const Case cases[] = {
      {19, false, true, "电量 19%"},
      {19, true, false, "电量 19%，充电中"},
      {20, false, false, "电量 20%"},
      {0, false, true, "电量 0%"},
      {std::nullopt, false, false, "电量未知"},
  };
  for (const auto& c : cases) {
    BatteryRing ring;
    ring.setBattery(c.percent, c.charging);
    EXPECT_EQ(ring.tint(), ViewColor(c.low ? Theme::danger : Theme::success));
    EXPECT_EQ(ring.showsBolt(), c.charging);
    EXPECT_EQ(ring.accessibleName(), QString::fromUtf8(c.spoken));
    EXPECT_EQ(ring.gauge()->label(),
              std::optional<std::string>(c.percent ? std::to_string(*c.percent) : "—"));
    EXPECT_DOUBLE_EQ(ring.gauge()->fraction(), c.percent.value_or(0) / 100.0);
  }
}

TEST(BatteryRing, Screenshot) {
  Stage stage(360);
  auto* row = stage.add(new QWidget);
  auto* layout = new QHBoxLayout(row);
  // Five rings in a row; the stretch takes the spare width to their right.
  for (const auto& [percent, charging] : std::vector<std::pair<std::optional<int>, bool>>{
           {std::nullopt, false}, {19, false}, {19, true}, {20, false}, {100, true}}) {
    auto* ring = new BatteryRing;
    ring->setBattery(percent, charging);
    layout->addWidget(ring);
  }
  layout->addStretch(1);
  writeScreenshots(&stage, "menubar-battery-rings");
}

TEST_F(PanelTest, APopupStaysBesideItsTrayIconWhileItsContentGrows) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  // Icons of a bar along the bottom and of one along the left edge: the
  // panel grows upwards from both.
  const QRect trayIcons[] = {
      {available.right() - 23, available.bottom() - 27, 24, 28},
      {available.left(), available.bottom() - 150, 28, 24},
  };
  for (const QRect& trayIcon : trayIcons) {
    SCOPED_TRACE(trayIcon.y());
    // The panel's first showing of a keyboard whose first read is still on
    // its way: the header and the loading bar, until the read brings the
    // lighting controls.
    Reply<void> readArrives;
    // readArrives gates the read: the client waits on it, honouring the task's stop token, until
    // succeed is called, so the panel is first measured in its shorter first-read state.
    build(shown({kWireless}, std::nullopt), [&](Dependencies& d) {
      d.keyboardClient.vendorSnapshot = [readArrives](const KeyboardSummary&) mutable {
        readArrives.wait(TaskContext::current().stopToken);
        return snapshot(configuration(), battery(85));
      };
    });
    panel->setParent(nullptr);
    panel->popUp(trayIcon);
    effects.settle();
    const QSize first = panel->size();
    EXPECT_EQ(panel->pos(), MenuBarPanel::popupPosition(trayIcon, first, available));
    readArrives.succeed();
    effects.settle();
    ASSERT_GT(panel->height(), first.height());
    // After the read the panel is taller, and its position is recomputed for the grown size, still
    // beside the icon.
    EXPECT_EQ(panel->pos(), MenuBarPanel::popupPosition(trayIcon, panel->size(), available));
    panel->hide();
    delete panel;
    panel = nullptr;
  }
}

TEST(MenuBarPanelPlacement, PopsUpBesideTheTrayIconInsideTheScreen) {
  const QRect screen(0, 0, 1600, 1000);
  // The panel over a keyboard with lighting, and as it first shows one
  // whose first read is on its way.
  const QSize full(340, 598);
  const QSize reading(340, 204);
  struct Case {
    const char* place;
    QRect anchor;
    QSize panel;
    QPoint position;
  };
  // Panels keep 4 pixels from the icon. Top bar, right: x = 1600 − 340 = 1260, y = 28 + 4 = 32.
  // Bottom bar, right: y = 972 − 4 − 598 = 370. An icon right of the middle aligns right edges,
  // 1224 − 340 = 884. A left bar's lower half aligns bottoms, 624 − 598 = 26, at x = 28 + 4 = 32.
  const Case cases[] = {
      {"top bar, right", {1576, 0, 24, 28}, full, {1260, 32}},
      {"top bar, left", {0, 0, 24, 28}, full, {0, 32}},
      {"top bar, left of the middle", {300, 0, 24, 28}, full, {300, 32}},
      {"bottom bar, right", {1576, 972, 24, 28}, full, {1260, 370}},
      {"bottom bar, right, first read", {1576, 972, 24, 28}, reading, {1260, 764}},
      {"bottom bar, left", {0, 972, 24, 28}, full, {0, 370}},
      {"bottom bar, right of the middle", {1200, 972, 24, 28}, full, {884, 370}},
      {"left bar, lower half", {0, 600, 28, 24}, full, {32, 26}},
      {"left bar, bottom corner", {0, 976, 28, 24}, full, {0, 374}},
      {"right bar, upper half", {1572, 100, 28, 24}, full, {1228, 100}},
      {"right bar, middle, first read", {1572, 500, 28, 24}, reading, {1228, 320}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    const QPoint position = MenuBarPanel::popupPosition(c.anchor, c.panel, screen);
    EXPECT_EQ(position, c.position);
    const QRect placed(position, c.panel);
    // Every placement stays on the screen and never overlaps its icon.
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_FALSE(placed.intersects(c.anchor));
  }
  // On a second screen whose free area leaves out a top bar of 28 pixels.
  EXPECT_EQ(MenuBarPanel::popupPosition({2856, 0, 24, 28}, full, {1600, 28, 1280, 996}),
            QPoint(2540, 32));
  // Taller than the screen: from its top.
  EXPECT_EQ(MenuBarPanel::popupPosition({1576, 0, 24, 28}, {340, 1200}, screen), QPoint(1260, 0));
}

// MARK: Tray label

class LabelTest : public ::testing::Test {
 protected:
  void build(S state) {
    // Unlike PanelTest, the store posts changes to the Qt main thread, so they reach the label
    // only once events run.
    store = std::make_unique<Store<F>>(std::move(state),
                                       F(std::make_shared<const Dependencies>(dependencies)),
                                       StoreOptions{.postToMain = qtMainThreadPost()});
    // Built after the store, the label reads the state as given.
    label = std::make_unique<MenuBarLabel>(store->view());
  }

  Dependencies dependencies;
  std::unique_ptr<Store<F>> store;
  std::unique_ptr<MenuBarLabel> label;
};

TEST_F(LabelTest, ShowsTheBatteryWhileTheSettingAsksAndAlwaysSpeaksIt) {
  S state = shown({kWireless}, snapshot(configuration(), battery(85)));
  build(state);
  EXPECT_TRUE(label->showsBatteryText());
  EXPECT_EQ(label->accessibleValue(), QStringLiteral("85%"));
  EXPECT_EQ(label->toolTip(), QStringLiteral("ORVANE Ruzezuv · 85%"));
  int changes = 0;
  // Counting changed checks that each setting flip emits exactly one change.
  QObject::connect(label.get(), &MenuBarLabel::changed, [&] { ++changes; });

  // Switched off in the settings window: the tray follows without an action.
  store->state().showsBatteryInLabel.set(false);
  // qWaitFor runs the event loop so the posted change can reach the label.
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 2000));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(label->showsBatteryText());
  // The spoken value stays while the text is hidden.
  EXPECT_EQ(label->accessibleValue(), QStringLiteral("85%"));
  store->state().showsBatteryInLabel.set(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; }, 2000));
  EXPECT_TRUE(label->showsBatteryText());
}

TEST_F(LabelTest, TheImageIsSquareAndTellsConnectedFromNot) {
  // Fields are connected, optional level text and accessible value.
  const F::Label disconnected{false, std::nullopt, "未连接"};
  const F::Label wired{true, std::nullopt, "有线"};
  const F::Label low{true, "7%", "7%"};
  const F::Label full{true, "100%", "100%"};
  const QImage none = MenuBarLabel::image(disconnected, true, 22);
  const QImage plain = MenuBarLabel::image(wired, true, 22);
  EXPECT_EQ(none.size(), QSize(22, 22));
  EXPECT_EQ(plain.size(), QSize(22, 22));
  EXPECT_NE(none, plain);
  // The level lives inside the square, whatever it is.
  const QImage seven = MenuBarLabel::image(low, true, 22);
  EXPECT_EQ(seven.size(), QSize(22, 22));
  EXPECT_NE(seven, MenuBarLabel::image(full, true, 22));
  // With the second argument false no level is drawn: a full battery looks like a wired keyboard
  // without one.
  EXPECT_EQ(MenuBarLabel::image(full, false, 22), plain);
  // The last argument is the device pixel ratio; 2.0 doubles 22 to 44 pixels.
  EXPECT_EQ(MenuBarLabel::image(full, true, 22, 2.0).size(), QSize(44, 44));

  build(S{});
  EXPECT_EQ(label->accessibleValue(), QStringLiteral("未连接"));
  EXPECT_FALSE(label->icon().isNull());
  // With no keyboard the accessible value and tooltip say so, and an icon is still set.
  EXPECT_EQ(label->toolTip(), QStringLiteral("ORVANE Ruzezuv · 未连接"));
}

// The tray's drawings on a panel of the palette's own colours.
class TrayStrip : public QWidget {
 public:
  TrayStrip() { setFixedSize(420, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Painted on the palette's surface colour for the widget's current appearance.
    painter.fillRect(rect(), qColor(Theme::surface, appearance(this)));
    const F::Label labels[] = {{false, std::nullopt, "未连接"},
                               {true, std::nullopt, "有线"},
                               {true, "7%", "7%"},
                               {true, "85%", "85%"},
                               {true, "100%", "100%"}};
    double x = 8;
    for (const auto& label : labels) {
      // Drawn at the widget's device pixel ratio; x advances by the image's logical width, its
      // pixels divided by that ratio, plus 16.
      const QImage image = MenuBarLabel::image(label, true, 22, devicePixelRatioF());
      // y = 9 centres the 22-point image in the 40-high strip: (40 − 22) / 2.
      painter.drawImage(QPointF(x, 9), image);
      x += image.width() / image.devicePixelRatio() + 16;
    }
  }
};

TEST(MenuBarLabelScreenshot, TrayImages) {
  Stage stage(460);
  stage.add(new TrayStrip);
  writeScreenshots(&stage, "menubar-tray-label");
}

}  // namespace
}  // namespace orvane::menubarpaneltest
