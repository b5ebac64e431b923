// Before any Qt header: the clients bring the diagnostics port, whose emit()
// Qt's keyword of that name would break.
#include "OrvaneFeaturesTests/Firmware/FirmwareTestData.hpp"

#include "OrvaneFeatures/Firmware/Views/FirmwareView.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StepIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeaturesTests/Support/FailOnIssues.hpp"
#include "ScreenHarness.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::firmwareviewtest {
namespace {

using namespace viewtest;
using namespace testing;
using F = FirmwareFeature;
using State = F::State;
using Phase = F::Phase;
using Release = std::optional<FirmwareRelease>;

// CRC given to the package image in ready(). Passing it as the device CRC makes device and package
// match, which the confirmation and finished-phase tests rely on.
constexpr std::uint32_t kImageCRC = 0x11223344;

// Each test builds a State, shows it through the screen harness with the shared dependencies, and
// then inspects widgets by object name and the actions the view sent.
class FirmwareViewTest : public ::testing::Test {
 protected:
  // Tests call this again with another state and then use the returned page.
  FirmwareView* show(State state) { return screen.show(std::move(state), dependencies); }
  void fit() { screen.fit(); }
  // Used with action types such as F::Task and F::Alert, next to screen.sent, to check how many of
  // each kind the view sent.
  template <class Case>
  int count() const {
    return screen.template count<Case>();
  }

  // Declared first, so it is constructed before the dependencies and the harness and destroyed
  // after them.
  FailOnIssues failOnIssues;
  Dependencies dependencies;
  ScreenHarness<F, FirmwareView> screen;
};

// A fully loaded state. The latest release is 0117 and the default keyboard release 0x0116 is one
// below it, so an update is offered. The default device CRC differs from kImageCRC, so device and
// package differ.
State ready(std::uint32_t deviceCRC = 0x0BADF00D, std::uint16_t releaseNumber = 0x0116) {
  State state(wirelessKeyboard());
  state.keyboard.releaseNumber = releaseNumber;
  state.latest = Loadable<Release>::loaded(release("0117"));
  // The image size 196608 shows up again in the flash confirmation message.
  state.package = Loadable<FirmwarePackage>::loaded(
      catalogPackage(1, image(wirelessKeyboard(), kImageCRC, 196608)));
  // The device reports the same release number as the keyboard, so only the CRC tells device and
  // package apart.
  state.deviceFirmware =
      Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{releaseNumber, deviceCRC});
  return state;
}

TEST_F(FirmwareViewTest, TheHeaderComparesTheKeyboardWithTheNewestRelease) {
  struct Case {
    std::uint16_t releaseNumber;
    const char* badge;
    BadgeTone tone;
    const char* label;
  };
  // One case is a release behind (accent badge, label noting a newer version) and one is current
  // (success badge, plain label).
  for (const Case item :
       {Case{0x0116, "有可用更新", BadgeTone::accent, "0.1.1.7 · QV_TAROK75_WIRELESS_1 有新版本"},
        Case{0x0117, "已是最新", BadgeTone::success, "0.1.1.7 · QV_TAROK75_WIRELESS_1"}}) {
    SCOPED_TRACE(item.badge);
    auto* page = show(ready(0x0BADF00D, item.releaseNumber));
    EXPECT_EQ(find<ThemeLabel>(page, "firmware.current")->text(),
              item.releaseNumber == 0x0116 ? QStringLiteral("0.1.1.6") : QStringLiteral("0.1.1.7"));
    auto* badge = find<Badge>(page, "firmware.badge");
    EXPECT_EQ(badge->text(), QString::fromUtf8(item.badge));
    EXPECT_EQ(badge->tone(), item.tone);
    EXPECT_EQ(find<LoadableView>(page, "firmware.latest")->accessibleName(),
              QString::fromUtf8(item.label));
    // Download stays enabled even when the keyboard is already up to date.
    EXPECT_TRUE(find<ThemeButton>(page, "firmware.download")->isEnabled());
  }
  // Nothing loaded yet: no badge, and nothing to download.
  dependencies.firmwareClient.latestRelease = [](const KeyboardModel&) -> Release {
    blockUntilCancelled();
  };
  auto* page = show(State(wirelessKeyboard()));
  // Showing an unloaded state sends exactly one task.
  EXPECT_EQ(count<F::Task>(), 1);
  EXPECT_EQ(find<LoadableView>(page, "firmware.latest")->accessibleName(),
            QStringLiteral("读取中"));
  // isVisibleTo checks visibility relative to the page, whether or not the page's window is on
  // screen.
  EXPECT_FALSE(find<Badge>(page, "firmware.badge")->isVisibleTo(page));
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.download")->isEnabled());
  EXPECT_TRUE(find<ThemeButton>(page, "firmware.import")->isEnabled());
  EXPECT_TRUE(find<Note>(page, "firmware.package.none")->isVisibleTo(page));
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.flash")->isEnabled());
}

// For an unsupported model, the package buttons are hidden and a link to the official updater is
// shown instead.
TEST_F(FirmwareViewTest, AnUnsupportedModelHidesThePackageButtonsAndSections) {
  State state(unsupportedKeyboard());
  state.latest = Loadable<Release>::loaded(release());
  auto* page = show(state);
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.download")->isVisibleTo(page));
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.import")->isVisibleTo(page));
  // The toolbar's import button stays present but disabled, while the page's own buttons are
  // hidden.
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.toolbar.import")->isEnabled());
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.flash")->isVisibleTo(page));
  EXPECT_EQ(find<ThemeLabel>(page, "firmware.family")->text(),
            QStringLiteral("升级方式：官方无线升级程序（FIRE_WARE2）"));
  EXPECT_TRUE(find<ThemeLabel>(page, "firmware.unsupported")
                  ->text()
                  .startsWith(QStringLiteral(
                      "这个型号的升级程序使用 官方无线升级程序（FIRE_WARE2） 协议")));
  // With an https address the link is a ThemeButton under this name.
  auto* link = find<ThemeButton>(page, "firmware.officialLink");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->accessibleName(),
            QStringLiteral("下载官方升级程序 QV_TAROK75_WIRELESS_1.exe（Windows）"));

  // An address that is not https is shown, never opened.
  state.latest = Loadable<Release>::loaded(
      FirmwareRelease("QV_TAROK98_1", 54, "0101", "0.1.0.1", "file:///usr/bin/xterm", "AB", false));
  // The same object name now resolves to a ThemeLabel, so a non-https address is only displayed.
  page = show(state);
  auto* text = find<ThemeLabel>(page, "firmware.officialLink");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().endsWith(QStringLiteral("file:///usr/bin/xterm")));
  // Plain text, so the address is not rendered as a clickable link.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

TEST_F(FirmwareViewTest, TheFilePanelFollowsTheStateAndReportsOnlyItsClosing) {
  State state(wirelessKeyboard());
  state.latest = Loadable<Release>::loaded(std::nullopt);
  auto* page = show(state);
  // Clicking import puts the state into importing, and the view opens its file panel.
  click(find<ThemeButton>(page, "firmware.import"));
  ASSERT_TRUE(screen.state().isImporting);
  QFileDialog* panel = screen.view->filePanel();
  ASSERT_NE(panel, nullptr);
  // qobject_cast returns null unless the dialog is a FilePanel.
  EXPECT_NE(qobject_cast<FilePanel*>(panel), nullptr) << "the program's Chinese panel";
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->nameFilters(),
            (QStringList{QStringLiteral("官方升级程序 (*.exe)"), QStringLiteral("所有文件 (*)")}));
  // Rejecting closes the panel. processEvents lets that closing reach the store before the state
  // is read.
  panel->reject();
  QApplication::processEvents();
  EXPECT_FALSE(screen.state().isImporting);
  // Closing without a file sends no file selection, only the one binding action that clears
  // isImporting.
  EXPECT_EQ(count<F::LocalFileSelected>(), 0);
  EXPECT_EQ(count<BindingAction<State>>(), 1);
}

TEST_F(FirmwareViewTest, TheFlashButtonAsksForConfirmationAndCancellingFlashesNothing) {
  // The device CRC equals the package's, so the confirmation title says the device already has
  // this firmware.
  auto* page = show(ready(kImageCRC));
  auto* flash = find<ThemeButton>(page, "firmware.flash");
  ASSERT_TRUE(flash->isEnabled());
  EXPECT_EQ(flash->accessibleName(), QStringLiteral("开始升级"));
  click(flash);
  AlertDialog* box = screen.view->alertBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), QStringLiteral("firmware.alert"));
  EXPECT_EQ(box->title(), QStringLiteral("设备已是该固件，确定重新刷写？"));
  EXPECT_TRUE(box->message().contains(QStringLiteral("（196608 字节）")));
  ASSERT_NE(box->defaultButton(), nullptr);
  // Cancel is the default button of this confirmation.
  EXPECT_EQ(box->defaultButton()->accessibleName(), QStringLiteral("取消"));
  // flash stays unimplemented: starting it would fail the test.
  pressKey(box, Qt::Key_Escape);
  // Lets the dismissal reach the store before the state is checked.
  QApplication::processEvents();
  EXPECT_FALSE(screen.state().alert.has_value());
  EXPECT_EQ(screen.state().phase, Phase::idle());
  // Exactly one Alert action was sent, and the last action sent carries AlertDismissed.
  ASSERT_EQ(count<F::Alert>(), 1);
  EXPECT_TRUE(
      std::holds_alternative<AlertDismissed>(std::get<F::Alert>(screen.sent.back()).action));
}

TEST_F(FirmwareViewTest, PackageRowsShowTheMD5MatchOnlyForACatalogPackage) {
  auto* page = show(ready());
  // With ready()'s default device CRC, the row reports a difference from the package.
  EXPECT_EQ(find<QWidget>(page, "firmware.package.deviceCRC")->accessibleName(),
            QStringLiteral("0x0BADF00D 与升级包不同"));
  // A catalog package gets a badge in its MD5 row.
  EXPECT_FALSE(find<QWidget>(page, "firmware.package.md5")->findChild<Badge*>() == nullptr);

  State local = ready();
  local.package =
      Loadable<FirmwarePackage>::loaded(localPackage(2, image(wirelessKeyboard(), kImageCRC)));
  page = show(local);
  // A local package has no MD5 badge, and its row shows the file name.
  EXPECT_EQ(find<QWidget>(page, "firmware.package.md5")->findChild<Badge*>(), nullptr);
  EXPECT_EQ(find<QLabel>(page, "firmware.package.file")->text(),
            QStringLiteral("TAROK75 升级.exe"));

  // An image with another product ID and usage page gives two problems, and flashing stays
  // disabled.
  State misfit = ready();
  UpdaterImage other = image(wirelessKeyboard(), kImageCRC);
  other.productID = 0x01E6;
  other.usagePage = 0xFF00;
  misfit.package = Loadable<FirmwarePackage>::loaded(localPackage(3, other));
  page = show(misfit);
  EXPECT_EQ(findAll(page, "firmware.problem").size(), 2);
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.flash")->isEnabled());
}

TEST_F(FirmwareViewTest, ThePhaseAreaAndTheStepsFollowTheFlash) {
  State flashing = ready();
  // 250 of 500 reports sent at 50%: the bar shows 50 and the steps stand at 2.
  flashing.phase = Phase::flashing(250, 500, 50);
  auto* page = show(flashing);
  EXPECT_EQ(find<StepIndicator>(page, "firmware.steps")->model().current, 2);
  EXPECT_EQ(find<QProgressBar>(page, "firmware.progress")->value(), 50);
  EXPECT_EQ(find<QWidget>(page, "firmware.phase")->accessibleName(),
            QStringLiteral("50%，传输中 50%  ·  250 / 500 个报文"));
  auto* flash = find<ThemeButton>(page, "firmware.flash");
  EXPECT_FALSE(flash->isEnabled());
  EXPECT_EQ(flash->accessibleName(), QStringLiteral("正在升级…"));
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.import")->isEnabled());
  EXPECT_FALSE(find<ThemeButton>(page, "firmware.download")->isEnabled());

  State finished = ready();
  // A finished flash moves the steps to 4, and the phase text gives the CRC the device reports
  // afterwards.
  finished.phase = Phase::finished(FlashOutcome::deviceRebooted, {0x0117, kImageCRC}, true);
  page = show(finished);
  EXPECT_EQ(find<StepIndicator>(page, "firmware.steps")->model().current, 4);
  EXPECT_TRUE(find<QWidget>(page, "firmware.phase")
                  ->accessibleName()
                  .contains(QStringLiteral("设备固件 CRC 0x11223344 · 设备传输后自动重启")));
}

// Each state below is written out under its own screenshot name: ready, flashing, finished with a
// mismatch, misfit, unsupported and empty.
TEST_F(FirmwareViewTest, Screenshots) {
  State state = ready(0x0BADF00D, 0x0117);
  state.latest = Loadable<Release>::loaded(release("0117"));
  show(state);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-ready"));

  State flashing = ready();
  flashing.phase = Phase::flashing(250, 500, 50);
  show(flashing);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-flashing"));

  State finished = ready();
  // The device CRC after flashing differs from kImageCRC, which gives the mismatch screenshot.
  finished.phase = Phase::finished(FlashOutcome::unconfirmed, {0x0117, 0xDEADBEEF}, false);
  show(finished);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-finished-mismatch"));

  State misfit = ready();
  UpdaterImage other = image(wirelessKeyboard(), kImageCRC);
  other.productID = 0x01E6;
  other.usagePage = 0xFF00;
  misfit.package = Loadable<FirmwarePackage>::loaded(localPackage(3, other));
  // Besides the misfit image, reading the device's firmware fails.
  misfit.deviceFirmware = Loadable<DeviceFirmwareStatus>::failed("设备未暴露升级接口");
  show(misfit);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-misfit"));

  State unsupported(unsupportedKeyboard());
  unsupported.latest = Loadable<Release>::loaded(release());
  show(unsupported);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-unsupported"));

  State empty(wirelessKeyboard());
  // Nothing loaded, and a failed phase, for the empty screenshot.
  empty.latest = Loadable<Release>::failed("无法连接 ORVANE 官方升级目录");
  empty.phase = Phase::failed("刷写已完成，但重新读取设备固件失败：设备未重新连接");
  show(empty);
  writeScreenshots(screen.view.get(), QStringLiteral("firmware-empty"));
}

}  // namespace
}  // namespace orvane::firmwareviewtest
