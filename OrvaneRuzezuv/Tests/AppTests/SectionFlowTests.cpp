/*
 * Drives each section of the program end to end. SectionFlow starts the program through
 * AppFixture, waits on the store's detail page and then clicks named widgets. Each result is
 * checked in three places: the store's state (page()), the simulated keyboard hub, and the labels
 * and accessible names that are shown. Observers registered with store().observe() record the
 * phases a write passes through, and each is ended before the locals it captures are read. Quits
 * are raised by signal, by Ctrl+Q or by quit(), and the fixture's finish and expire counters tell
 * whether the program ended, and ended in time.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include "AppTestSupport.hpp"
#include "OrvaneAdapters/System/FileDeviceLock.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/CustomFirmwareView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SegmentedPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/Diagnostics/Views/DiagnosticsView.hpp"
#include "OrvaneFeatures/Firmware/Views/FirmwareView.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyCapView.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsView.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"
#include "Shell/Qt/SimulatedKeyInput.hpp"
#include "Shell/Qt/TrayIcon.hpp"
#include "ViewTestSupport.hpp"

// Each section's main flow in the built program: the real composition root
// in simulation, driven only through the main window's widgets, with the
// outcome read back from the simulated keyboard.

namespace orvane {
namespace {

using testing::app::AppFixture;
using testing::app::processUntil;
using viewtest::click;
using viewtest::find;
namespace fs = std::filesystem;

// The firmware writes wait for the simulated keyboard's restart.
constexpr std::chrono::seconds kFlashLimit{60};

// What a quit that waits says: for a write, or only for a custom install's
// verification and record after it.
const QString kWaitingForWrite = QStringLiteral("固件写入完成后，ORVANE Ruzezuv 会自动退出。");
// This text is expected while a custom install is in its WaitingForReboot phase; kWaitingForWrite
// is expected in every other phase.
const QString kWaitingForInstallCheck =
    QStringLiteral("自定义固件验证完成后，ORVANE Ruzezuv 会自动退出。");
// What a write confirmed once a quit has begun shows instead.
const std::string kRefused = "ORVANE Ruzezuv 正在退出，固件没有写入，键盘保持原样。";

// The one shown widget named `name` under `root`, or null: for waiting on a
// screen without failing while it is still being built.
template <class T = QWidget>
T* shown(QWidget* root, const QString& name) {
  // Stays null when nothing named `name` is shown, and also when the shown widget is not a T,
  // since qobject_cast then yields null.
  T* match = nullptr;
  for (QWidget* widget : viewtest::findAll(root, name)) {
    if (!widget->isVisible()) continue;
    // A second shown widget with the same name makes the result null, so a processUntil loop keeps
    // waiting instead of acting on an ambiguous match.
    if (match != nullptr) return nullptr;
    match = qobject_cast<T*>(widget);
  }
  return match;
}

// The shown confirmation named `name`, whichever window opened it.
AlertDialog* shownBox(const QString& name) {
  // Only top-level widgets are scanned, because a confirmation may be opened by the main, settings
  // or diagnostics window rather than as a child of the screen under test.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<AlertDialog*>(window);
    if (box != nullptr && box->objectName() == name && box->isVisible()) return box;
  }
  return nullptr;
}

// Buttons are matched by accessible name, not by visible text.
QAbstractButton* buttonTitled(AlertDialog* box, const QString& title) {
  for (ThemeButton* button : box->buttons()) {
    if (button->accessibleName() == title) return button;
  }
  // The failure is non-fatal and null is returned, so the caller must assert on the result itself.
  ADD_FAILURE() << "no button " << title.toStdString() << " in " << box->title().toStdString();
  return nullptr;
}

// Answers the confirmation named `name` with its button `title`.
void confirm(const QString& name, const QString& title, const QString& expectedTitle) {
  // The box is assigned inside the condition, so the dialog found on the call that ends the wait
  // is the one checked and clicked.
  AlertDialog* box = nullptr;
  ASSERT_TRUE(processUntil([&] { return (box = shownBox(name)) != nullptr; }))
      << name.toStdString();
  EXPECT_EQ(box->title(), expectedTitle);
  QAbstractButton* button = buttonTitled(box, title);
  ASSERT_NE(button, nullptr);
  click(button);
  // Waits for the dialog to close; this is an EXPECT, so a dialog that stays open is reported but
  // the flow still goes on.
  EXPECT_TRUE(processUntil([&] { return shownBox(name) == nullptr; }));
}

// Accepts null so it can wrap the result of shown() inside a processUntil condition that runs
// before the widget exists.
bool enabled(QWidget* widget) { return widget != nullptr && widget->isEnabled(); }

// The text of a label, or of a symbol with its label (its accessible name).
QString labelText(QWidget* root, const QString& name) {
  QWidget* widget = find(root, name);
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  // A name that matches nothing gives an empty string instead of a crash.
  return widget ? widget->accessibleName() : QString();
}

// Python's zipfile checks every entry's CRC; the manifest, last, must list
// every other entry with its size and SHA-256. Prints the entry names, then
// the manifest's event count and the lines of events.ndjson.
testing::ProgramRun readArchive(const fs::path& archive) {
  // Any sys.exit with a message gives a non-zero status, with the message on stderr. testzip
  // returns the first entry whose CRC fails, the manifest must be the last entry, and its list
  // must equal all other entries in archive order.
  const std::string script =
      "import sys, zipfile, hashlib, json\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = z.testzip()\n"
      "if bad is not None: sys.exit('bad entry ' + bad)\n"
      "names = [i.filename for i in z.infolist()]\n"
      "if names[-1] != 'manifest.json': sys.exit('manifest not last: ' + ' '.join(names))\n"
      "m = json.loads(z.read('manifest.json'))\n"
      "listed = [f['name'] for f in m['files']]\n"
      "if listed != names[:-1]: sys.exit('manifest lists ' + ' '.join(listed))\n"
      "for f in m['files']:\n"
      "    data = z.read(f['name'])\n"
      "    if len(data) != f['bytes'] or hashlib.sha256(data).hexdigest() != f['sha256']:\n"
      "        sys.exit('entry differs from the manifest: ' + f['name'])\n"
      "print(' '.join(names))\n"
      "print(m['events'], len(z.read('events.ndjson').splitlines()))\n";
  // The script runs through python3 on the PATH. The caller reads the status, output and error of
  // the run.
  return testing::runProgram({"python3", "-c", script, archive.string()});
}

// Each test calls open(), or openLabWithStock(), which calls it, before any other helper, because
// window and page() depend on it.
class SectionFlow : public AppFixture {
 protected:
  // Starts the program with the main window on the simulated keyboard's page.
  void open(const std::string& scenario = "wireless") {
    // The tray is available here, which the lighting test's panel needs.
    start({"OrvaneRuzezuv"}, true, scenario);
    window = app->mainWindow();
    // page() dereferences the optional detail, so the wait needs the detail to exist as well as
    // the overview row to be shown.
    ASSERT_TRUE(processUntil([&] {
      return app->store().state().detail.has_value() && shown(window, "section.概览") != nullptr;
    }));
  }

  // Clicks the section's sidebar row and waits for its screen.
  template <class Screen>
  Screen* openSection(const QString& title) {
    QWidget* row = nullptr;
    // The row is assigned in the condition, so it is retried until it is both shown and enabled.
    // On timeout the failure is non-fatal and null is returned, so callers ASSERT_NE on the
    // screen.
    EXPECT_TRUE(processUntil([&] { return enabled(row = shown(window, "section." + title)); }))
        << title.toStdString();
    if (row == nullptr) return nullptr;
    click(row);
    Screen* screen = nullptr;
    EXPECT_TRUE(processUntil([&] {
      // findChild returns the first Screen anywhere under the window. It must also be visible, so
      // a screen built but not yet shown keeps the wait going.
      screen = window->findChild<Screen*>();
      return screen != nullptr && screen->isVisible();
    }));
    return screen;
  }

  // The detail is dereferenced without a check; it is only valid after open() has waited for it.
  const KeyboardFeature::State& page() const { return *app->store().state().detail; }
  // Only valid in simulation, where the root has a simulation with a hub.
  SimulatedKeyboardHub& hub() const { return *app->root().simulation()->hub(); }

  // The profile block as the simulated keyboard stores it.
  ProfileConfig storedProfile(int profile) const {
    // The configuration space holds profile blocks back to back, each ProfileConfig::length bytes
    // long. Profile 2, for example, is decoded from bytes [2 * length, 3 * length).
    const std::vector<std::uint8_t> space = hub().configurationBytes();
    return ProfileConfig::decode(
        profile, std::span(space).subspan(static_cast<std::size_t>(profile) * ProfileConfig::length,
                                          ProfileConfig::length));
  }

  // A key typed on the main window, as the desktop delivers it.
  void key(QEvent::Type type, Qt::Key code, const QString& text = {}) {
    QKeyEvent event(type, code, Qt::NoModifier, text);
    // The event goes synchronously to the window's QWindow rather than to a widget, so it takes
    // the path desktop input takes to the key capture.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
  }
  void type(Qt::Key code, const QString& text) {
    // Each call counts as two tester events, a press and a release. Two typed keys plus one held
    // key therefore give the 5 events the key test waits for.
    key(QEvent::KeyPress, code, text);
    key(QEvent::KeyRelease, code, text);
  }

  // Turns the experimental switch on in the settings' labs, through its risk
  // sheet, opens the custom-firmware section and fetches the stock image.
  void openLabWithStock(CustomFirmwareView*& screen) {
    // Scenario "1" is the cable scenario. The custom-firmware row must not be shown before the lab
    // switch is turned on.
    open("1");
    EXPECT_EQ(shown(window, QStringLiteral("section.自定义固件")), nullptr);
    app->showSettings();
    auto* settings = qobject_cast<SettingsView*>(app->settingsWindow());
    ASSERT_NE(settings, nullptr);
    // The labs are the last tab, so the index is count - 1.
    settings->tabs()->setCurrentIndex(settings->tabs()->count() - 1);
    click(find(settings, QStringLiteral("settings.customFirmware")));
    QWidget* sheet = nullptr;
    ASSERT_TRUE(processUntil([&] {
      return (sheet = shown(settings, QStringLiteral("settings.customFirmware.sheet"))) != nullptr;
    }));
    // The sheet is acknowledged first and then confirmed, before the store is asked for the
    // switch's new value.
    click(find(sheet, QStringLiteral("settings.customFirmware.acknowledge")));
    click(find(sheet, QStringLiteral("settings.customFirmware.confirm")));
    ASSERT_TRUE(
        processUntil([&] { return app->store().state().settings.customFirmwareEnabled.value(); }));
    settings->close();

    screen = openSection<CustomFirmwareView>(QStringLiteral("自定义固件"));
    ASSERT_NE(screen, nullptr);
    QAbstractButton* fetch = nullptr;
    ASSERT_TRUE(processUntil([&] {
      return enabled(fetch = shown<QAbstractButton>(screen, QStringLiteral("custom.stock.fetch")));
    }));
    click(fetch);
    // The stock image counts as fetched once the store holds a non-null image. Later restores
    // write it back.
    ASSERT_TRUE(processUntil([&] { return page().customFirmware.stock.value() != nullptr; }));
  }

  // The flash button of the firmware section, enabled once the newest
  // release is downloaded.
  QAbstractButton* downloadTheUpdate(FirmwareView*& screen) {
    // The screen out-parameter is set even when a later step fails. Every failure here is
    // non-fatal and returns null, so callers assert on the returned button.
    screen = openSection<FirmwareView>(QStringLiteral("固件升级"));
    if (screen == nullptr) return nullptr;
    QAbstractButton* button = nullptr;
    EXPECT_TRUE(processUntil([&] {
      return enabled(button = shown<QAbstractButton>(screen, QStringLiteral("firmware.download")));
    }));
    if (button == nullptr) return nullptr;
    click(button);
    EXPECT_TRUE(processUntil([&] {
      return enabled(button = shown<QAbstractButton>(screen, QStringLiteral("firmware.flash")));
    }));
    return button;
  }

  // Where another process locks the keyboard of the page.
  fs::path lockFileOfTheKeyboard() const {
    // The cast gives null when the firmware activity's lock is not a FileDeviceLock. The EXPECT
    // reports that, and an empty path is returned.
    const auto lock =
        std::dynamic_pointer_cast<FileDeviceLock>(app->root().firmwareActivity()->lock());
    EXPECT_NE(lock, nullptr);
    return lock ? lock->lockFile(page().keyboard.id) : fs::path();
  }

  // Set by open(). Every lookup of sections, keys and screenshots starts from it.
  QMainWindow* window = nullptr;
};

TEST_F(SectionFlow, LightingEditsAreWrittenToTheKeyboardAndShownSaved) {
  open();
  auto* screen = openSection<ConfigurationView>(QStringLiteral("灯光与配置档"));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(processUntil([&] {
    return page().configuration.editor.has_value() &&
           shown(screen, QStringLiteral("config.effect.3")) != nullptr;
  }));
  // The profile the editor shows. Its stored block is compared before and after the save.
  const int profile = page().configuration.selectedProfile.value();
  const ProfileConfig before = storedProfile(profile);
  // The tray's panel is open beside the editor, on the keyboard as it was.
  app->tray()->togglePanel();
  auto panel = [&] { return app->store().state().menuBar.currentSnapshot(); };
  ASSERT_TRUE(processUntil([&] { return panel() != nullptr; }));
  ASSERT_EQ(panel()->configuration.activeProfile, profile);
  EXPECT_EQ(panel()->activeProfileConfig(), before);
  // The write count before the save. The later EXPECT_GT shows the save reached the hub.
  const int writes = hub().writeCount();
  // Each edit picks a value different from the stored one, so the click is always a change. An
  // effect of 3 becomes 5 and any other becomes 3; a brightness of 2 becomes 1 and any other
  // becomes 2.
  const std::uint8_t effect = before.effect() == 3 ? 5 : 3;
  const int brightness = before.brightness() == 2 ? 1 : 2;

  click(find(screen, QStringLiteral("config.effect.%1").arg(effect)));
  auto* picker = find<SegmentedPicker>(screen, QStringLiteral("config.brightness"));
  ASSERT_NE(picker, nullptr);
  click(picker->segment(brightness));
  // Choosing a swatch also turns random colour off, which is checked after the save with
  // randomColor() being false.
  click(find(screen, QStringLiteral("config.color.swatch.FF0000")));
  auto* save = shown<QAbstractButton>(screen, QStringLiteral("savebar.save"));
  ASSERT_TRUE(enabled(save));
  EXPECT_EQ(labelText(screen, QStringLiteral("savebar.status")),
            QStringLiteral("4 项修改尚未写入键盘"));  // effect, brightness, colour, random
  // The whole stored block is still equal to the one read before the edits.
  EXPECT_EQ(storedProfile(profile), before) << "nothing reaches the keyboard before the save";

  click(save);
  // Waits for both the success banner and the end of writing, so the stored block read next is
  // final.
  ASSERT_TRUE(processUntil([&] {
    return shown(screen, QStringLiteral("banner.success")) != nullptr &&
           !page().configuration.isWriting();
  }));
  const ProfileConfig after = storedProfile(profile);
  EXPECT_EQ(after.effect(), effect);
  EXPECT_EQ(after.brightness(), brightness);
  EXPECT_EQ(after.color().description(), "#FF0000");
  EXPECT_FALSE(after.randomColor());
  // The unedited speed is unchanged, so only the edited fields were written.
  EXPECT_EQ(after.speed(), before.speed());
  EXPECT_GT(hub().writeCount(), writes);

  // Saved: the bar has gone, the banner says so and the editor shows the
  // keyboard's values with nothing left to write.
  EXPECT_EQ(shown(screen, QStringLiteral("savebar.save")), nullptr);
  EXPECT_TRUE(
      labelText(screen, QStringLiteral("banner.success")).startsWith(QStringLiteral("已写入配置")));
  EXPECT_FALSE(page().configuration.hasUnsavedChanges());
  EXPECT_FALSE(shown(screen, QStringLiteral("config.effect.dirty")));
  auto* tile = find<QAbstractButton>(screen, QStringLiteral("config.effect.%1").arg(effect));
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->isChecked());
  // The panel follows the write.
  EXPECT_TRUE(processUntil([&] { return panel()->activeProfileConfig() == after; }));
  // The second toggle closes the panel before the screenshots are taken.
  app->tray()->togglePanel();
  viewtest::writeScreenshots(window, QStringLiteral("flow-lighting"));
}

TEST_F(SectionFlow, OfficialFirmwareUpdateFlashesTheNewerReleaseAndReadsItBack) {
  using Phase = FirmwareFeature::Phase;
  open("1");  // by cable: the update interface is there
  // The release the keyboard runs before the update. The catalog version must be above it.
  const std::uint16_t running = hub().releaseNumber();
  auto* screen = openSection<FirmwareView>(QStringLiteral("固件升级"));
  ASSERT_NE(screen, nullptr);
  QAbstractButton* download = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return enabled(download = shown<QAbstractButton>(screen, QStringLiteral("firmware.download")));
  }));
  // The header text before the update, kept so the test can tell when it changes after the
  // read-back.
  const QString current = labelText(screen, QStringLiteral("firmware.current"));
  click(download);
  QAbstractButton* flash = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return enabled(flash = shown<QAbstractButton>(screen, QStringLiteral("firmware.flash")));
  }));
  // A copy of the downloaded package, because the store's value may change as the flow goes on.
  const FirmwarePackage package = *page().firmware.package.value();
  const std::uint16_t offered = CompositionRoot::kSimulatedCatalogVersion;
  EXPECT_GT(offered, running) << "the catalog offers a newer release";

  // Every phase the flow goes through, as the page saw it.
  std::vector<int> percents;
  bool waitedForReboot = false;
  // The observer runs on every store change while subscribed. It records each Flashing percent and
  // whether WaitingForReboot was ever seen. phases.end() stops it before the captured locals are
  // read.
  auto phases = app->store().observe([&] {
    if (!app->store().state().detail) return;
    const Phase& phase = page().firmware.phase;
    if (const auto* flashing = phase.as<Phase::Flashing>()) percents.push_back(flashing->percent);
    waitedForReboot = waitedForReboot || phase.is<Phase::WaitingForReboot>();
  });
  click(flash);
  confirm(QStringLiteral("firmware.alert"), QStringLiteral("开始升级"),
          QStringLiteral("确定升级固件？"));
  // Failed also ends the wait, so a failure reports its message instead of running to the limit.
  // The longer limit covers the keyboard's restart.
  ASSERT_TRUE(processUntil(
      [&] {
        const Phase& phase = page().firmware.phase;
        return phase.is<Phase::Finished>() || phase.is<Phase::Failed>();
      },
      kFlashLimit));
  phases.end();

  const auto* finished = page().firmware.phase.as<Phase::Finished>();
  // The streamed message is only evaluated when the assertion fails, that is, when the phase is
  // not Finished.
  ASSERT_NE(finished, nullptr) << page().firmware.phase.as<Phase::Failed>()->message;
  ASSERT_FALSE(percents.empty());
  // The percents must never go back and must end at 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(waitedForReboot);
  // Read back: the keyboard runs the package's image.
  EXPECT_TRUE(finished->matches);
  EXPECT_EQ(finished->firmware.crc, package.image.embeddedCRC);
  EXPECT_EQ(hub().firmwareCRC(), package.image.embeddedCRC);
  EXPECT_EQ(hub().releaseNumber(), offered);
  // No update session is left open on the keyboard after the read-back.
  EXPECT_FALSE(hub().otaState().started);

  auto* outcome = find(screen, QStringLiteral("firmware.phase"));
  ASSERT_NE(outcome, nullptr);
  EXPECT_TRUE(
      outcome->accessibleName().startsWith(QStringLiteral("升级完成，固件 CRC 与升级包一致")))
      << outcome->accessibleName().toStdString();
  // The header may refresh after Finished, so the change is waited for.
  EXPECT_TRUE(processUntil([&] {
    return labelText(screen, QStringLiteral("firmware.current")) != current;
  })) << "the header shows the new version";
  viewtest::writeScreenshots(window, QStringLiteral("flow-firmware"));
}

TEST_F(SectionFlow, CustomFirmwareIsSavedInstalledVerifiedAndTheStockImageRestored) {
  using Phase = CustomFirmwareFeature::Phase;
  CustomFirmwareView* screen = nullptr;
  // openLabWithStock's ASSERTs only return from that helper; this check stops the test as well.
  ASSERT_NO_FATAL_FAILURE(openLabWithStock(screen));

  // A new variant, named and with one option on, saved.
  click(find(screen, QStringLiteral("custom.variant.new")));
  QLineEdit* name = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return (name = shown<QLineEdit>(screen, QStringLiteral("custom.variant.name"))) != nullptr;
  }));
  // Selecting all first makes the typed text replace the name the new variant starts with, instead
  // of being appended to it.
  name->selectAll();
  viewtest::typeText(name, QStringLiteral("固定 F 区"));
  QWidget* option = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return (option = shown(screen, QStringLiteral("custom.option.frow.fixed"))) != nullptr;
  }));
  click(option);
  auto* save = shown<QAbstractButton>(screen, QStringLiteral("custom.save"));
  ASSERT_TRUE(enabled(save));
  click(save);
  // The save is over once the editor is neither dirty nor still saving.
  ASSERT_TRUE(processUntil([&] {
    const auto& editor = page().customFirmware.editor;
    return editor && !editor->isDirty() && !editor->isSaving();
  }));
  const auto variants = page().customFirmware.currentVariants();
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].name, "固定 F 区");
  // The selections map an option id to its chosen value.
  EXPECT_EQ(variants[0].selections, (FirmwareSelections{{"frow.fixed", "on"}}));

  // Installed with confirmation, written with progress to the end, then read
  // back.
  auto installAndVerify = [&](const QString& button, const QString& title) {
    QAbstractButton* start = nullptr;
    ASSERT_TRUE(processUntil([&] {
      return enabled(start = shown<QAbstractButton>(screen, button));
    })) << button.toStdString();
    // A new vector on each call. The wait below needs at least one Flashing percent from this
    // install.
    std::vector<int> percents;
    auto phases = app->store().observe([&] {
      if (!app->store().state().detail) return;
      const auto& phase = page().customFirmware.phase.value;
      if (const auto* flashing = std::get_if<Phase::Flashing>(&phase)) {
        percents.push_back(flashing->percent);
      }
    });
    click(start);
    confirm(QStringLiteral("custom.alert"), QStringLiteral("开始写入"), title);
    ASSERT_TRUE(processUntil(
        [&] {
          const auto& phase = page().customFirmware.phase.value;
          // Without !percents.empty() the restore would end the wait at once, because the phase is
          // still Finished from the install before it.
          return !percents.empty() && (std::holds_alternative<Phase::Finished>(phase) ||
                                       std::holds_alternative<Phase::Failed>(phase));
        },
        kFlashLimit));
    phases.end();
    const auto* failed = std::get_if<Phase::Failed>(&page().customFirmware.phase.value);
    // failed->message is only evaluated when failed is not null, that is, when the assertion
    // fails.
    ASSERT_EQ(failed, nullptr) << failed->message;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
  };
  installAndVerify(QStringLiteral("custom.install"), QStringLiteral("写入方案「固定 F 区」？"));
  const auto* installed = std::get_if<Phase::Finished>(&page().customFirmware.phase.value);
  ASSERT_NE(installed, nullptr);
  // The CRC the keyboard reports after the install. It must differ from the stock image's and
  // match the Finished status.
  const std::uint32_t patched = hub().firmwareCRC();
  EXPECT_NE(patched, SimulatedCustomFirmware::stockCRC);
  EXPECT_EQ(installed->status.crc, patched);
  auto* phaseView = find(screen, QStringLiteral("custom.phase"));
  ASSERT_NE(phaseView, nullptr);
  EXPECT_TRUE(phaseView->isVisible());
  // The phase text after the install, kept so the test can show that the restore changes it.
  const QString installedText = phaseView->accessibleName();
  EXPECT_TRUE(installedText.contains(QStringLiteral("固定 F 区"))) << installedText.toStdString();
  viewtest::writeScreenshots(window, QStringLiteral("flow-custom-firmware"));

  installAndVerify(QStringLiteral("custom.restore"), QStringLiteral("恢复原厂固件？"));
  EXPECT_EQ(hub().firmwareCRC(), SimulatedCustomFirmware::stockCRC);
  const auto* restored = std::get_if<Phase::Finished>(&page().customFirmware.phase.value);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->status.crc, SimulatedCustomFirmware::stockCRC);
  EXPECT_NE(phaseView->accessibleName(), installedText);
  viewtest::writeScreenshots(window, QStringLiteral("flow-custom-firmware-restored"));
}

// A quit during a custom install waits past the write for the keyboard's
// restart, the verification and the flash-history record, which lets the lab
// name what the keyboard runs.
TEST_F(SectionFlow, QuittingDuringACustomInstallKeepsItsRecord) {
  using Phase = CustomFirmwareFeature::Phase;
  // Each case is a different way to ask the program to quit during the write.
  struct Case {
    const char* name;
    std::function<void(OrvaneRuzezuvApp&)> quit;
  };
  // SIGTERM reaches the program through the TerminationSignal the fixture installs. Ctrl+Q goes
  // through the quit action.
  const Case cases[] = {
      {"SIGTERM", [](OrvaneRuzezuvApp&) { ASSERT_EQ(::raise(SIGTERM), 0); }},
      {"Ctrl+Q", [](OrvaneRuzezuvApp& shell) { shell.quitAction()->trigger(); }},
  };
  // Each case builds a fresh program and resets the finish count; app.reset() at the end of the
  // loop destroys it before the next case starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finishes = 0;
    CustomFirmwareView* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(openLabWithStock(screen));
    // The flash-history size before the restore. The finish callback must see exactly one more.
    const std::size_t recordsBefore = app->root().customFirmware().flashRecords().size();
    std::optional<std::size_t> recordsAtTheEnd;
    std::optional<bool> installOverAtTheEnd;
    // Runs from the fixture's finish callback, the moment the program would end. It captures the
    // record count and whether the install was still active then.
    onFinish = [&] {
      recordsAtTheEnd = app->root().customFirmware().flashRecords().size();
      installOverAtTheEnd = !page().customFirmware.phase.isActive();
    };
    QAbstractButton* restore = nullptr;
    ASSERT_TRUE(processUntil([&] {
      return enabled(restore = shown<QAbstractButton>(screen, QStringLiteral("custom.restore")));
    }));
    // Quit as soon as the write has begun.
    bool quitting = false;
    // Quits on the first Flashing phase only. The flag keeps the later percent updates, which are
    // also Flashing, from quitting again.
    auto quitOnFlash = app->store().observe([&] {
      if (quitting || !app->store().state().detail) return;
      if (!std::holds_alternative<Phase::Flashing>(page().customFirmware.phase.value)) return;
      quitting = true;
      c.quit(*app);
    });
    // What the waiting quit says, by what the install does meanwhile.
    bool toldOfTheCheck = false;
    // On each store change while the deferred-quit notice is shown, checks that its title matches
    // the install's phase at that moment.
    auto noteNotice = app->store().observe([&] {
      const AlertDialog* notice = shownBox(QStringLiteral("quitDeferred"));
      if (notice == nullptr || !app->store().state().detail) return;
      const bool checking =
          std::holds_alternative<Phase::WaitingForReboot>(page().customFirmware.phase.value);
      EXPECT_EQ(notice->title(), checking ? kWaitingForInstallCheck : kWaitingForWrite);
      toldOfTheCheck = toldOfTheCheck || checking;
    });
    click(restore);
    confirm(QStringLiteral("custom.alert"), QStringLiteral("开始写入"),
            QStringLiteral("恢复原厂固件？"));
    // Waits until the quit has been handled at all. The next line requires that it was deferred
    // rather than finished at once.
    ASSERT_TRUE(
        processUntil([&] { return app->termination().phase() != Termination::Phase::running; }));
    EXPECT_EQ(app->termination().phase(), Termination::Phase::deferred);
    // The finish must wait for the whole install, its restart and its record, so this uses the
    // flash limit.
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }, kFlashLimit));
    quitOnFlash.end();
    noteNotice.end();
    EXPECT_TRUE(toldOfTheCheck);
    EXPECT_EQ(shownBox(QStringLiteral("quitDeferred")), nullptr);
    // The record is already stored when the program would end, so nothing of the install is cut
    // off by the quit.
    EXPECT_EQ(recordsAtTheEnd, recordsBefore + 1);
    EXPECT_EQ(installOverAtTheEnd, true);
    EXPECT_TRUE(std::holds_alternative<Phase::Finished>(page().customFirmware.phase.value));
    onFinish = nullptr;
    app.reset();
  }
  // Zero expirations show that neither case hit the fixture's 20-second deadline.
  EXPECT_EQ(expirations, 0);
}

// An update whose keyboard another process holds waits for it, showing
// 0 %; a quit meanwhile waits for the update, which is then written whole.
TEST_F(SectionFlow, AQuitWaitsForAnUpdateThatWaitsForTheKeyboard) {
  using Phase = FirmwareFeature::Phase;
  open("1");
  FirmwareView* screen = nullptr;
  QAbstractButton* flash = downloadTheUpdate(screen);
  ASSERT_NE(flash, nullptr);
  const FirmwarePackage package = *page().firmware.package.value();
  const std::uint32_t before = hub().firmwareCRC();
  // Holds the keyboard's lock file as another process would. Until release() the update cannot
  // start writing.
  testing::ForeignFileLock held(lockFileOfTheKeyboard());
  click(flash);
  confirm(QStringLiteral("firmware.alert"), QStringLiteral("开始升级"),
          QStringLiteral("确定升级固件？"));
  // Right after the confirmation, the update waits for the lock at 0 %.
  EXPECT_EQ(page().firmware.phase, Phase::flashing(0, 0, 0));

  // Quitting while the update waits is deferred, and the notice shows the write text, not the
  // check text.
  app->quit();
  EXPECT_EQ(app->termination().phase(), Termination::Phase::deferred);
  const AlertDialog* notice = shownBox(QStringLiteral("quitDeferred"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->title(), kWaitingForWrite);
  // The control server keeps running while the quit is deferred.
  EXPECT_TRUE(app->root().controlServer()->isRunning());
  EXPECT_FALSE(hub().otaState().started) << "nothing is written while the keyboard is held";
  EXPECT_EQ(hub().firmwareCRC(), before);

  // Releasing the lock lets the whole image be written. Only then does the deferred quit finish.
  held.release();
  ASSERT_TRUE(processUntil([&] { return finishes == 1; }, kFlashLimit));
  // The CRC may be read back after the finish, so this is waited for.
  EXPECT_TRUE(processUntil([&] { return hub().firmwareCRC() == package.image.embeddedCRC; }))
      << "the keyboard restarted with the whole image";
  EXPECT_FALSE(hub().otaState().started);
  EXPECT_EQ(expirations, 0);
}

// The session ends while the user confirms: a write confirmed once the quit
// has begun is refused with a text that says so, and nothing of it is
// written, neither an update nor a custom install.
TEST_F(SectionFlow, AWriteConfirmedOnceAQuitHasBegunWritesNothing) {
  // Each case opens its write's confirmation and reads back the message of its Failed phase.
  struct Case {
    const char* name;
    // Opens the write's confirmation.
    std::function<void()> ask;
    QString alert;
    QString button;
    // Gives the Failed phase's message, or nullopt when the phase is not Failed.
    std::function<std::optional<std::string>()> failure;
    QString screenshot;
  };
  // An official update and a custom restore, both confirmed only after the quit.
  const Case cases[] = {
      {"update",
       [&] {
         open("1");
         FirmwareView* screen = nullptr;
         QAbstractButton* flash = downloadTheUpdate(screen);
         ASSERT_NE(flash, nullptr);
         click(flash);
       },
       QStringLiteral("firmware.alert"), QStringLiteral("开始升级"),
       [&]() -> std::optional<std::string> {
         const auto* failed = page().firmware.phase.as<FirmwareFeature::Phase::Failed>();
         return failed ? std::optional(failed->message) : std::nullopt;
       },
       QStringLiteral("flow-firmware-refused-while-quitting")},
      {"custom install",
       [&] {
         CustomFirmwareView* screen = nullptr;
         ASSERT_NO_FATAL_FAILURE(openLabWithStock(screen));
         QAbstractButton* restore = nullptr;
         ASSERT_TRUE(processUntil([&] {
           return enabled(restore =
                              shown<QAbstractButton>(screen, QStringLiteral("custom.restore")));
         }));
         click(restore);
       },
       QStringLiteral("custom.alert"), QStringLiteral("开始写入"),
       [&]() -> std::optional<std::string> {
         const auto* failed =
             std::get_if<CustomFirmwareFeature::Phase::Failed>(&page().customFirmware.phase.value);
         return failed ? std::optional(failed->message) : std::nullopt;
       },
       QStringLiteral("flow-custom-firmware-refused-while-quitting")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finishes = 0;
    // ASSERTs inside ask() only return from the lambda; this stops the test when one fails.
    ASSERT_NO_FATAL_FAILURE(c.ask());
    // The CRC and record count are read only after the confirmation is shown, so they describe the
    // keyboard before any answer.
    ASSERT_TRUE(processUntil([&] { return shownBox(c.alert) != nullptr; }));
    const std::uint32_t before = hub().firmwareCRC();
    const std::size_t records = app->root().customFirmware().flashRecords().size();

    // The signal arrives while only the confirmation is open. With no write running, the quit
    // finishes without waiting.
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
    // The confirmation is still on screen after the finish, and confirming it now is the write
    // confirmed once the quit has begun.
    QAbstractButton* start = buttonTitled(shownBox(c.alert), c.button);
    ASSERT_NE(start, nullptr);
    click(start);
    // The optional message is compared with the plain string, so a phase that is not Failed also
    // fails this check.
    EXPECT_EQ(c.failure(), kRefused);
    viewtest::writeScreenshots(window, c.screenshot);
    // The condition is never true, so this only pumps events for 300 ms. Any write that wrongly
    // started would then show in the checks below.
    processUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(hub().otaState().started) << "no report was written";
    EXPECT_EQ(hub().firmwareCRC(), before);
    EXPECT_EQ(app->root().customFirmware().flashRecords().size(), records);
    // Destroys the finished program before the next case opens a new one.
    app.reset();
  }
  EXPECT_EQ(expirations, 0);
}

TEST_F(SectionFlow, KeyTesterShowsTypedKeysAsTestedAndLogsThem) {
  open();
  // No listener before the tester opens, so the capture subscribes only with the section shown.
  EXPECT_EQ(hub().keyListenerCount(), 0u);
  auto* screen = openSection<KeyTestView>(QStringLiteral("按键测试"));
  ASSERT_NE(screen, nullptr);
  // Listening, on the screen and at the keyboard (the capture subscribes on
  // its own thread).
  ASSERT_TRUE(processUntil([&] {
    return labelText(screen, QStringLiteral("keytest.state")) == QStringLiteral("正在监听") &&
           hub().keyListenerCount() == 1;
  }));
  EXPECT_NE(app->keyInput(), nullptr);

  type(Qt::Key_A, QStringLiteral("a"));
  type(Qt::Key_S, QStringLiteral("s"));
  // Shift is pressed and not released, so it is still held when the counts are read.
  key(QEvent::KeyPress, Qt::Key_Shift);  // held
  ASSERT_TRUE(processUntil(
      [&] { return labelText(screen, QStringLiteral("keytest.events")) == QStringLiteral("5"); }));
  EXPECT_TRUE(
      labelText(screen, QStringLiteral("keytest.tested")).startsWith(QStringLiteral("3 / ")));
  // Only Shift is down now, and each earlier key was released before the next was pressed, so the
  // maximum held at once is 1.
  EXPECT_EQ(labelText(screen, QStringLiteral("keytest.pressed")), QStringLiteral("1"));
  EXPECT_EQ(labelText(screen, QStringLiteral("keytest.max")), QStringLiteral("1"));

  // Finds the cap by its label. A missing label fails non-fatally and reads as untested.
  auto stateOf = [&](const QString& label) {
    for (auto* cap : screen->findChildren<KeyCapView*>()) {
      if (QString::fromStdString(cap->key().label) == label) return cap->keyState();
    }
    ADD_FAILURE() << "no key " << label.toStdString();
    return KeyboardCanvasModel::KeyState::untested;
  };
  EXPECT_EQ(stateOf(QStringLiteral("A")), KeyboardCanvasModel::KeyState::tested);
  EXPECT_EQ(stateOf(QStringLiteral("S")), KeyboardCanvasModel::KeyState::tested);
  EXPECT_EQ(stateOf(QStringLiteral("D")), KeyboardCanvasModel::KeyState::untested);

  // The log, newest first.
  QStringList logged;
  for (QWidget* label : viewtest::findAll(screen, QStringLiteral("keytest.log.label"))) {
    // isVisibleTo skips log labels hidden inside the screen.
    if (label->isVisibleTo(screen)) logged << static_cast<QLabel*>(label)->text();
  }
  ASSERT_EQ(logged.size(), 5);
  // Newest first. The first entry, Shift's press, is skipped; then come S release, S press, A
  // release and A press.
  EXPECT_EQ(logged.mid(1), (QStringList{"S", "S", "A", "A"}));
  EXPECT_FALSE(shown(screen, QStringLiteral("keytest.log.empty")));
  // The caps have faded into their colours before the picture is taken.
  EXPECT_TRUE(processUntil([&] {
    const auto caps = screen->findChildren<KeyCapView*>();
    return std::none_of(caps.begin(), caps.end(), [](KeyCapView* cap) { return cap->isFading(); });
  }));
  viewtest::writeScreenshots(window, QStringLiteral("flow-key-test"));

  key(QEvent::KeyRelease, Qt::Key_Shift);
  EXPECT_TRUE(processUntil(
      [&] { return labelText(screen, QStringLiteral("keytest.pressed")) == QStringLiteral("0"); }));

  // While testing, the application's own shortcuts are quiet: Ctrl+Q is a
  // key like any other. Away from the tester it quits again.
  ASSERT_TRUE(processUntil([&] { return app->keyInput()->isSuppressing(); }));
  window->activateWindow();
  QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  // The count goes from 6 to 10. The Shift release made it 6, and Ctrl+Q adds four: Ctrl press, Q
  // press, Q release, Ctrl release.
  EXPECT_TRUE(processUntil([&] {
    return labelText(screen, QStringLiteral("keytest.events")) == QStringLiteral("10");
  })) << labelText(screen, QStringLiteral("keytest.events")).toStdString();
  EXPECT_EQ(app->termination().phase(), Termination::Phase::running);
  // Leaving for the overview ends suppression, so the same keys now reach the quit action.
  click(find(window, QStringLiteral("section.概览")));
  ASSERT_TRUE(processUntil([&] { return !app->keyInput()->isSuppressing(); }));
  QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  // The quit ends the program without waiting, since no write is running.
  EXPECT_TRUE(processUntil([&] { return finishes == 1; }));
}

TEST_F(SectionFlow, DiagnosticsArchiveIsExportedAndSavedWhole) {
  open();
  // The fixture's archive hook returns this path in place of a save dialog.
  archiveDestination = user / "saved.orvanediag.zip";
  click(find(window, QStringLiteral("sidebar.diagnostics")));
  QWidget* diagnostics = app->diagnosticsWindow();
  ASSERT_TRUE(processUntil([&] { return diagnostics->isVisible(); }));

  // Simulation starts unobserved: record, then let the keyboard be read.
  auto* mode = find<QComboBox>(diagnostics, QStringLiteral("diagnostics.mode"));
  ASSERT_NE(mode, nullptr);
  // Home moves the combo to its first entry, which the wait below expects to be the standard mode.
  viewtest::pressKey(mode, Qt::Key_Home);
  ASSERT_TRUE(processUntil(
      [&] { return app->store().state().diagnostics.status.mode == DiagnosticMode::standard; }));
  // Opening the configuration makes the program read the keyboard, so the archive has events to
  // record.
  auto* configuration = openSection<ConfigurationView>(QStringLiteral("灯光与配置档"));
  ASSERT_NE(configuration, nullptr);
  ASSERT_TRUE(processUntil([&] { return page().configuration.editor.has_value(); }));

  QAbstractButton* exporting = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return enabled(exporting =
                       shown<QAbstractButton>(diagnostics, QStringLiteral("diagnostics.export")));
  }));
  click(exporting);
  QAbstractButton* save = nullptr;
  ASSERT_TRUE(processUntil([&] {
    return (save = shown<QAbstractButton>(diagnostics, QStringLiteral("diagnostics.save"))) !=
           nullptr;
  }));
  EXPECT_FALSE(shown(diagnostics, QStringLiteral("diagnostics.error")));
  // The archive's event count and size are recorded in the store before it is saved.
  ASSERT_TRUE(app->store().state().diagnostics.artifact.has_value());
  const auto artifact = *app->store().state().diagnostics.artifact;
  click(save);
  ASSERT_TRUE(processUntil(
      [&] { return shown(diagnostics, QStringLiteral("diagnostics.saved")) != nullptr; }));
  // The archive hook was called exactly once, so the save asked for a destination only once.
  EXPECT_EQ(saveDialogs, 1);
  EXPECT_FALSE(shown(diagnostics, QStringLiteral("diagnostics.error")));
  // The window says where the archive went.
  EXPECT_EQ(labelText(diagnostics, QStringLiteral("diagnostics.savedTo")),
            QStringLiteral("保存位置：") + QString::fromStdString(archiveDestination->string()));

  ASSERT_TRUE(fs::is_regular_file(*archiveDestination));
  const testing::ProgramRun reading = readArchive(*archiveDestination);
  // A non-zero status means one of the script's checks failed. Its message is in the error text.
  ASSERT_EQ(reading.status, 0) << reading.output << reading.error;
  // What the window announced is what was saved.
  std::istringstream lines(reading.output);
  std::string names;
  std::int64_t events = -1;
  std::int64_t eventLines = -1;
  // The first line holds the entry names. The second holds the manifest's event count and the
  // number of lines in events.ndjson.
  std::getline(lines, names);
  lines >> events >> eventLines;
  // The trailing space shows events.ndjson is the first entry, not the only one. The spaces around
  // the other names rule out the first and last places, the last being the manifest.
  EXPECT_TRUE(names.starts_with("events.ndjson ")) << names;
  for (const char* entry : {" metrics.json ", " README.txt "}) {
    EXPECT_NE(names.find(entry), std::string::npos) << names;
  }
  EXPECT_GT(events, 0);
  EXPECT_EQ(events, artifact.events);
  EXPECT_EQ(eventLines, events);
  // The file on disk has exactly the size the export announced.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(*archiveDestination)), artifact.bytes);
  viewtest::writeScreenshots(diagnostics, QStringLiteral("flow-diagnostics"));
}

}  // namespace
}  // namespace orvane
