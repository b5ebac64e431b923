// Every confirmation the screens ask, as the program shows it: built by the
// features themselves from names as long as a user may give them (a preset,
// a variant, a downloaded file), written to build/screenshots/ and checked
// for cut texts in both palettes.

// Before any Qt header: the clients bring the diagnostics port, whose emit()
// Qt's keyword of that name would break.
#include "OrvaneFeaturesTests/CustomFirmware/CustomFirmwareSamples.hpp"
#include "OrvaneFeaturesTests/Firmware/FirmwareTestData.hpp"

#include <gtest/gtest.h>

#include <string>

#include <QApplication>

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::confirmationtest {
namespace {

using namespace viewtest;
using Lab = CustomFirmwareFeature;

// One word longer than a line of the dialog, as a user may name a preset.
const std::string kLongWord = "Borealis" + std::string(60, 'W');

ProfilePreset preset(std::string name) {
  ProfilePreset named = PresetClient::previewPreset();
  named.name = std::move(name);
  return named;
}

// The firmware page with a package for the keyboard: the keyboard runs a
// modified image of the package's version, or already runs the package.
FirmwareFeature::State firmwareState(FirmwarePackage package, bool deviceRunsIt) {
  const KeyboardSummary keyboard = testing::deviceinfo::wirelessKeyboard();
  FirmwareFeature::State state(keyboard);
  state.keyboard.releaseNumber = 0x0117;
  const std::uint32_t crc = package.image.embeddedCRC;
  state.package = Loadable<FirmwarePackage>::loaded(std::move(package));
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(
      DeviceFirmwareStatus{0x0117, deviceRunsIt ? crc : 0x0BADF00D});
  return state;
}

// The text the dialog's label `name` shows, without the breaks it may put
// into long words.
QString shownText(const QWidget* dialog, const char* name) {
  const auto* label = dialog->findChild<const ThemeLabel*>(QString::fromLatin1(name));
  return label ? label->text().remove(QChar(0x200B)) : QString();
}

// A confirmation as a screen presents it, over a window of a page's width.
template <class Action>
struct Presented {
  explicit Presented(const AlertState<Action>& alert) {
    owner.layOut();
    presenter.present(&owner, alert, [](const auto&) {});
    QApplication::processEvents();
  }

  AlertDialog* dialog() const { return presenter.dialog(); }

  Stage owner{900};
  AlertPresenter<Action> presenter{QStringLiteral("confirmation")};
};

// Writes the screenshots of `alert` as confirm-<name>. Its texts fit the
// dialog's lines: they are shown whole, long words and all.
template <class Action>
void screenshot(const AlertState<Action>& alert, const char* name) {
  SCOPED_TRACE(name);
  const Presented<Action> shown(alert);
  AlertDialog* dialog = shown.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), QString::fromStdString(alert.title));
  EXPECT_EQ(dialog->message(), QString::fromStdString(alert.message));
  EXPECT_EQ(shownText(dialog, "alert.title"), dialog->title());
  EXPECT_EQ(shownText(dialog, "alert.message"), dialog->message());
  writeScreenshots(dialog, QStringLiteral("confirm-%1").arg(QLatin1String(name)));
}

TEST(Confirmations, EveryOneShowsItsTextsWhole) {
  using testing::customfirmware::stockInstall;
  using testing::customfirmware::variantInstall;
  const KeyboardSummary keyboard = testing::customfirmware::wiredKeyboard();
  const FirmwareVariant longVariant =
      testing::customfirmware::variant(9, kLongWord, {{"fnlock", "on"}});

  screenshot(ConfigurationFeature::deleteAlert(preset(kLongWord)), "preset-delete-long-name");
  screenshot(ConfigurationFeature::discardAlert(2), "profile-discard");
  screenshot(Lab::installAlert(stockInstall(), keyboard, false), "custom-restore");
  screenshot(Lab::installAlert(stockInstall(), keyboard, true), "custom-restore-again");
  screenshot(Lab::installAlert(variantInstall(longVariant), keyboard, false),
             "custom-install-long-name");
  screenshot(Lab::installAlert(variantInstall(longVariant), keyboard, true),
             "custom-reinstall-long-name");
  screenshot(Lab::deleteAlert(longVariant.id, kLongWord), "variant-delete-long-name");
  screenshot(Lab::discardAlert(std::nullopt), "variant-discard");

  using testing::firmware::catalogPackage;
  using testing::firmware::image;
  using testing::firmware::localPackage;
  const UpdaterImage update = image(testing::deviceinfo::wirelessKeyboard(), 0x11223344, 196608);
  screenshot(FirmwareFeature::confirmFlashAlert(firmwareState(catalogPackage(1, update), false)),
             "firmware-update-over-modified");
  screenshot(FirmwareFeature::confirmFlashAlert(firmwareState(
                 localPackage(2, update, "/home/u/下载/" + kLongWord + ".exe"), true)),
             "firmware-reflash-long-file-name");
}

TEST(Confirmations, AHeadingTooLongForTheDialogKeepsItsStartAndEndAndShowsWholeInItsTooltip) {
  std::string name;
  for (int part = 0; part < 40; ++part) name += "极光夜色 Borealis" + std::string(20, 'W') + " ";
  name += "结尾";
  const auto alert = ConfigurationFeature::deleteAlert(preset(name));
  const Presented<ConfigurationFeature::AlertAction> shown(alert);
  AlertDialog* dialog = shown.dialog();
  ASSERT_NE(dialog, nullptr);
  const QString full = QString::fromStdString(alert.title);
  const QString heading = shownText(dialog, "alert.title");
  EXPECT_TRUE(heading.startsWith(QStringLiteral("删除预设「极光夜色 Borealis")))
      << heading.toStdString();
  EXPECT_TRUE(heading.endsWith(QStringLiteral("结尾」？"))) << heading.toStdString();
  EXPECT_TRUE(heading.contains(QStringLiteral("…"))) << heading.toStdString();
  EXPECT_LT(heading.size(), full.size());
  auto* title = find<ThemeLabel>(dialog, QStringLiteral("alert.title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->accessibleName(), full);
  EXPECT_TRUE(title->toolTip().contains(full.toHtmlEscaped()));
  EXPECT_EQ(dialog->title(), full);
  // Short enough for any screen, with the buttons below the texts.
  EXPECT_LT(dialog->height(), 480);
  writeScreenshots(dialog, QStringLiteral("confirm-preset-delete-overlong-name"));
}

}  // namespace
}  // namespace orvane::confirmationtest
