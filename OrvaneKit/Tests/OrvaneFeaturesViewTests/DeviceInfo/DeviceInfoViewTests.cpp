// Before any Qt header: the clients bring the diagnostics port, whose emit()
// Qt's keyword of that name would break.
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"

#include "OrvaneCore/Domain/OrvaneError.hpp"

#include "OrvaneFeatures/DeviceInfo/Views/DeviceInfoView.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LitKeyboard.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/RawDataPanel.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeaturesTests/Support/FailOnIssues.hpp"
#include "ScreenHarness.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::deviceinfoviewtest {
namespace {

using namespace viewtest;
using namespace testing;
using F = DeviceInfoFeature;
using State = F::State;
using Release = std::optional<FirmwareRelease>;

// A store over the state with clients that answer at once, and a record of
// every action the view sent.
class DeviceInfoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dependencies.clock = std::make_shared<TestClock>();
    // Pinned to the same instant that loaded() stores as lastUpdated, so anything the view derives
    // from now agrees with a loaded state.
    dependencies.now = [] { return std::chrono::sys_seconds{std::chrono::seconds{1'800'000'000}}; };
    // The clients answer at once. The firmware status here matches the one loaded() stores, so the
    // first refresh a shown page starts does not change that value.
    dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) { return snapshot(); };
    dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) {
      return DeviceFirmwareStatus{0x0116, 0xCFE1A03E};
    };
    dependencies.firmwareClient.latestRelease = [](const KeyboardModel&) {
      return Release(release());
    };
  }

  // Builds a fresh view from the dependencies as they stand at this call. Tests that swap a client
  // must do so before calling show, as the blocking and refusing cases below do.
  DeviceInfoView* show(State state) { return screen.show(std::move(state), dependencies); }
  void fit() { screen.fit(); }
  template <class Case>
  int count() const {
    // Counts how many of the actions the harness recorded hold the alternative Case.
    return screen.template count<Case>();
  }

  // Declared first, so it is built before, and destroyed after, the dependencies and the harness.
  FailOnIssues failOnIssues;
  Dependencies dependencies;
  ScreenHarness<F, DeviceInfoView> screen;
};

// Every value is loaded. The latest release is "0117" against the status's 0x0116, and lastUpdated
// equals SetUp's now. With these values the refresh that showing starts leaves the page as it was.
State loaded(KeyboardSummary keyboard = wirelessKeyboard(), int percent = 57) {
  State state(std::move(keyboard));
  state.keyboard.serialNumber = "S2411080123";
  state.vendor = Loadable<VendorSnapshot>::loaded(snapshot(percent));
  state.firmware = Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x0116, 0xCFE1A03E});
  state.latestRelease = Loadable<Release>::loaded(release("0117"));
  state.lastUpdated = std::chrono::sys_seconds{std::chrono::seconds{1'800'000'000}};
  return state;
}

// Renders in the light appearance at scale 1, then samples one pixel. The result is compared
// against a theme colour within a tolerance.
QColor ringColor(RingGauge* ring) {
  const QImage image = render(ring, Appearance::light, 1.0);
  // The arc starts at the top of the ring, under its round cap.
  return pixel(image, 21, 2);
}

TEST_F(DeviceInfoViewTest, ShowingTheOverviewStartsItsWorkAndTheFirstRead) {
  auto* page = show(State(wirelessKeyboard()));
  // Showing the page alone sends exactly one Task and one Refresh; no click is needed.
  EXPECT_EQ(count<F::Task>(), 1);
  EXPECT_EQ(count<F::Refresh>(), 1);
  // The read came back: the values and the enabled refresh button show it.
  EXPECT_TRUE(screen.state().vendor.value() != nullptr);
  auto* refresh = find<ThemeButton>(page, "info.refresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->isEnabled());
  // The button, then Ctrl+R, each send one further Refresh, taking the count from 1 to 2 to 3.
  click(refresh);
  EXPECT_EQ(count<F::Refresh>(), 2);
  pressKey(page, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(count<F::Refresh>(), 3);

  // Hidden for good (another section shown): the timer stops; shown again:
  // a new task.
  page->hide();
  page->show();
  // Lets the hide and show events run before the task count is checked.
  QApplication::processEvents();
  EXPECT_EQ(count<F::Task>(), 2);
}

TEST_F(DeviceInfoViewTest, RefreshIsDisabledWhileDisconnectedOrReadingFirst) {
  State disconnected = loaded();
  disconnected.isConnected = false;
  auto* page = show(disconnected);
  EXPECT_FALSE(find<ThemeButton>(page, "info.refresh")->isEnabled());
  auto* badge = find<Badge>(page, "info.connectionBadge");
  EXPECT_EQ(badge->text(), QStringLiteral("已断开"));
  EXPECT_EQ(badge->tone(), BadgeTone::warning);

  // A first read that does not come back keeps the button disabled.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
    blockUntilCancelled();
  };
  dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) -> DeviceFirmwareStatus {
    blockUntilCancelled();
  };
  // A plain State, not loaded(), so the vendor value starts unread and the first read is the one
  // that blocks.
  page = show(State(wirelessKeyboard()));
  EXPECT_TRUE(screen.state().vendor.isLoading());
  EXPECT_FALSE(find<ThemeButton>(page, "info.refresh")->isEnabled());
  EXPECT_EQ(find<LoadableView>(page, "info.battery")->accessibleName(), QStringLiteral("读取中"));
}

TEST_F(DeviceInfoViewTest, TheUpdateCardAppearsOnlyForANewerRelease) {
  struct Case {
    const char* versionCode;
    bool shown;
  };
  // Against releaseNumber 0x0116: "0117" is newer and shows the card. "0116" is equal and hides
  // it. "zz" is not treated as newer, so it hides the card too.
  for (const Case item : {Case{"0117", true}, Case{"0116", false}, Case{"zz", false}}) {
    SCOPED_TRACE(item.versionCode);
    State state = loaded();
    state.keyboard.releaseNumber = 0x0116;
    state.latestRelease = Loadable<Release>::loaded(release(item.versionCode));
    auto* page = show(state);
    // State is rebuilt each round, so every case starts from the same loaded page with only the
    // release changed.
    auto* card = find<QWidget>(page, "info.updateCard");
    EXPECT_EQ(card->isVisible(), item.shown);
    auto* go = find<ThemeButton>(page, "info.goFirmware");
    if (item.shown) {
      EXPECT_EQ(go->accessibleName(), QStringLiteral("前往升级"));
      click(go);
      ASSERT_EQ(count<F::Delegate>(), 1);
      EXPECT_EQ(std::get<F::Show>(std::get<F::Delegate>(screen.sent.back()).action).section,
                KeyboardSection::firmware);
    }
  }
}

// Every text the page shows now.
QStringList shownTexts(QWidget* page) {
  // Uses isVisibleTo(page), so labels hidden by an ancestor are left out even when the page is not
  // on screen. Empty labels are skipped as well.
  QStringList texts;
  for (auto* label : page->findChildren<QLabel*>()) {
    if (label->isVisibleTo(page) && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

TEST_F(DeviceInfoViewTest, AKeyboardThatCannotBeOpenedShowsWhyInEveryValueItCouldNotRead) {
  // Both device reads fail with the same error. The firmware catalog still answers from SetUp, so
  // the update check still completes.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
    throw OrvaneError::accessDenied();
  };
  dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) -> DeviceFirmwareStatus {
    throw OrvaneError::accessDenied();
  };
  auto* page = show(State(wirelessKeyboard()));
  // Confirms the release lookup succeeded despite the refused reads, before any text is checked.
  ASSERT_EQ(screen.state().updateAvailable(), std::optional<bool>(true));
  fit();

  // The long message, in the note and in full in each value and its
  // summary (wrapped where the room is narrow, never cut).
  const QString reason =
      QString::fromStdString(Error(OrvaneError::accessDenied()).userFacingMessage());
  const QStringList texts = shownTexts(page);
  EXPECT_TRUE(texts.contains(QStringLiteral("刷新失败：") + reason));
  for (const char* value : {"info.battery", "info.activeProfile", "info.effect", "info.mode",
                            "info.brightness", "info.polling", "info.crc"}) {
    // Every value that could not be read carries the full message as its accessible name, not a
    // shortened form.
    EXPECT_EQ(find<QWidget>(page, value)->accessibleName(), reason) << value;
  }
  // The four tiles and the nine rows over the two refused reads.
  EXPECT_EQ(texts.count(reason), 4 + 9) << texts.join(QStringLiteral("\n")).toStdString();

  // The keyboard is attached, and a newer release is offered as ever.
  EXPECT_TRUE(find<QWidget>(page, "info.updateCard")->isVisibleTo(page));
  auto* badge = find<Badge>(page, "info.connectionBadge");
  EXPECT_EQ(badge->text(), QStringLiteral("已连接"));
  EXPECT_EQ(badge->tone(), BadgeTone::success);
  writeScreenshots(screen.view.get(), QStringLiteral("device-info-denied"));
}

TEST_F(DeviceInfoViewTest, TheBatteryRingTurnsRedAtNineteenPercent) {
  for (const int percent : {19, 20}) {
    SCOPED_TRACE(percent);
    // 19 and 20 sit on either side of the colour change; 19 takes the danger colour and 20 the
    // success colour.
    auto* page = show(loaded(wirelessKeyboard(), percent));
    auto* battery = find<LoadableView>(page, "info.battery");
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->accessibleName(), QString::number(percent) + QStringLiteral("%"));
    auto* ring = battery->findChild<RingGauge*>();
    ASSERT_NE(ring, nullptr);
    // The arc length follows the percent directly, e.g. 19 gives 0.19.
    EXPECT_DOUBLE_EQ(ring->fraction(), percent / 100.0);
    const QColor expected =
        qColor(percent == 19 ? Theme::danger : Theme::success, Appearance::light);
    // A tolerance of 40 absorbs antialiasing at the sampled pixel.
    EXPECT_TRUE(near(ringColor(ring), expected, 40)) << ringColor(ring).name().toStdString();
  }
}

TEST_F(DeviceInfoViewTest, TheProfileTileLinksToTheEditor) {
  auto* page = show(loaded());
  EXPECT_EQ(find<LoadableView>(page, "info.activeProfile")->accessibleName(),
            QStringLiteral("配置 1（共 3 个）"));
  // The tile's button sends a Delegate Show for the configuration section, not an action the
  // feature handles itself.
  click(find<ThemeButton>(page, "info.showConfiguration"));
  ASSERT_EQ(count<F::Delegate>(), 1);
  EXPECT_EQ(std::get<F::Show>(std::get<F::Delegate>(screen.sent.back()).action).section,
            KeyboardSection::configuration);
}

TEST_F(DeviceInfoViewTest, AKeyboardOutsideTheCatalogShowsOnlyItsUSBData) {
  auto* page = show(State(unknownKeyboard()));
  EXPECT_EQ(find<ThemeLabel>(page, "info.title")->text(), QStringLiteral("Some Keyboard"));
  // findAll is empty, so these values are never built for an unknown model, rather than built and
  // hidden.
  EXPECT_TRUE(findAll(page, "info.battery").isEmpty());
  EXPECT_TRUE(findAll(page, "info.brightness").isEmpty());
  EXPECT_FALSE(find<LitKeyboard>(page, "info.preview")->isVisibleTo(page));
  EXPECT_EQ(find<QWidget>(page, "info.model")->accessibleName(),
            QStringLiteral("未适配型号（仅显示 USB 信息）"));
  // Its refresh failed at once with the unsupported-model message.
  EXPECT_EQ(screen.state().vendor.failureMessage() != nullptr, true);
}

TEST_F(DeviceInfoViewTest, TheRawDataPanelOpensAndCloses) {
  auto* page = show(loaded());
  auto* toggle = find<QWidget>(page, "info.raw.toggle");
  EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("已收起"));
  // The content does not exist until the first expand.
  EXPECT_TRUE(findAll(page, "info.raw.content").isEmpty());
  click(toggle);
  EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("已展开"));
  auto* content = find<QWidget>(page, "info.raw.content");
  ASSERT_NE(content, nullptr);
  EXPECT_TRUE(content->isVisibleTo(page));
  click(toggle);
  // After it is collapsed, the content remains but is hidden, so the same widget is reused.
  EXPECT_FALSE(content->isVisibleTo(page));
}

// Every stop of Tab on the overview is a control marked where it is, the
// raw data's disclosure line too (its mark, a faint line, was not seen).
TEST_F(DeviceInfoViewTest, TabStopsOnlyOnControlsEachMarked) {
  show(loaded());
  // Returns the widgets Tab stops on; the raw-data toggle has to be among them.
  const auto stops = expectEveryTabStopMarked(screen.view.get());
  EXPECT_NE(std::find(stops.begin(), stops.end(), find(screen.view.get(), "info.raw.toggle")),
            stops.end());
}

TEST_F(DeviceInfoViewTest, Screenshots) {
  State state = loaded();
  // A refresh error plus an older release number put both the error note and the update card into
  // the first shot.
  state.refreshError = "键盘没有响应（读取超时）";
  state.keyboard.releaseNumber = 0x0116;
  show(state);
  click(find<QWidget>(screen.view.get(), "info.raw.toggle"));
  fit();
  writeScreenshots(screen.view.get(), QStringLiteral("device-info"));

  State wired(wiredKeyboard());
  wired.vendor = Loadable<VendorSnapshot>::loading();
  wired.latestRelease = Loadable<Release>::failed("无法连接官方升级目录");
  // Blocking clients keep the wired page in its loading and failed states while the view's task
  // runs.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
    blockUntilCancelled();
  };
  dependencies.firmwareClient.latestRelease = [](const KeyboardModel&) -> Release {
    blockUntilCancelled();
  };
  show(wired);
  writeScreenshots(screen.view.get(), QStringLiteral("device-info-wired-loading"));

  show(State(unknownKeyboard()));
  writeScreenshots(screen.view.get(), QStringLiteral("device-info-unknown"));
}

}  // namespace
}  // namespace orvane::deviceinfoviewtest
