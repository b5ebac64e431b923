/*
 * Exercises the dependencies that a live root installs over a simulated keyboard. The fixture
 * builds the root from an IsolatedUser's simulation environment and installs the dependencies with
 * hooks that only record or count their calls. Each test then drives one client and checks both
 * what it returns and the root's shared state: the simulation hub, firmware activity, write gate
 * and preferences. Members initialize in declaration order, so user exists before root, and the
 * constructor body fills dependencies before any test body reads them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Composition/CompositionRoot.hpp"
#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane {
namespace {

using testing::eventually;
using testing::composition::IsolatedUser;
namespace fs = std::filesystem;

// The dependencies of a simulated root, installed with hooks that record
// their calls.
class LiveDependenciesTest : public ::testing::Test {
 protected:
  // This runs after every member is initialized, so the hooks can capture this and the counters
  // already exist. The second argument is passed as null.
  LiveDependenciesTest() { root.installLiveDependencies(dependencies, nullptr, hooks()); }

  ApplicationHooks hooks() {
    return ApplicationHooks{
        .chooseArchiveDestination =
            [this](const std::optional<fs::path>& directory, const std::stop_token&) {
              // Records the folder the dialog opened in and answers with chosenDestination. That
              // value is empty until a test sets it, so by default the dialog behaves as
              // cancelled.
              dialogDirectories.push_back(directory);
              return chosenDestination;
            },
        .suppressAppKeyEvents = [this] { ++suppressions; },
        .openAccessSettings = [this] { ++accessSettingsShown; },
        .presetsChanged = [this] { ++presetRefreshes; },
    };
  }

  KeyboardSummary keyboard() {
    const auto list = dependencies.keyboardClient.keyboards();
    // Every test assumes the simulation offers exactly one keyboard. Any other count throws, so
    // the test fails at once instead of picking one.
    if (list.size() != 1) throw std::runtime_error("not one keyboard");
    return list.front();
  }

  IsolatedUser user;
  CompositionRoot root = CompositionRoot::live(user.simulation(), user.options());
  Dependencies dependencies;
  std::vector<std::optional<fs::path>> dialogDirectories;
  std::optional<fs::path> chosenDestination;
  std::atomic<int> suppressions{0};
  int accessSettingsShown = 0;
  int presetRefreshes = 0;
};

TEST_F(LiveDependenciesTest, ListsAndReadsTheSimulatedKeyboard) {
  const KeyboardSummary summary = keyboard();
  EXPECT_EQ(summary.id, SimulatedKeyboardHub::primaryKeyboardID);
  auto updates = dependencies.keyboardClient.updates();
  // The first value from a fresh update stream is the current list, equal to the single summary
  // just read.
  const auto first = updates.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, std::vector<KeyboardSummary>{summary});

  const VendorSnapshot snapshot = dependencies.keyboardClient.vendorSnapshot(summary);
  ASSERT_TRUE(snapshot.battery.has_value());
  // The test expects 95 percent battery, and firmware 0x0117 with the scenario's default CRC, from
  // the default simulated keyboard.
  EXPECT_EQ(snapshot.battery->percent, 95);
  EXPECT_EQ(dependencies.keyboardClient.battery(summary), *snapshot.battery);
  EXPECT_EQ(dependencies.keyboardClient.firmwareStatus(summary),
            (DeviceFirmwareStatus{0x0117, SimulatedKeyboardScenario::defaultFirmwareCRC}));
  EXPECT_EQ(dependencies.configurationClient.configuration(summary), snapshot.configuration);
}

TEST_F(LiveDependenciesTest, WritesAProfileThatTheKeyboardThenHolds) {
  const KeyboardSummary summary = keyboard();
  auto changes = dependencies.configurationChangeClient.changes();
  const auto before = dependencies.configurationClient.configuration(summary);
  ProfileSettings settings = before.profile(1)->settings();
  // Brightness 2 becomes 3 and any other value becomes 2, so the patch always differs from what is
  // stored.
  settings.brightness = settings.brightness == 2 ? 3 : 2;
  settings.sleepSeconds = 120;

  // applyIntent returns the resulting configuration, and profile(1) of it is the block that was
  // actually written.
  const std::optional<ProfileConfig> block =
      dependencies.configurationClient
          .applyIntent(ConfigurationIntent::withProfilePatch(1, ProfilePatch(settings)), summary)
          .profile(1);
  ASSERT_TRUE(block.has_value());
  const ProfileConfig written = *block;
  EXPECT_EQ(written.settings().brightness, settings.brightness);
  // Read back afresh from the simulated keyboard, and through another
  // process's eyes: the state the hub keeps.
  const auto after = dependencies.configurationClient.configuration(summary);
  EXPECT_EQ(after.profile(1)->settings(), written.settings());
  // writeCount on the root's own hub shows that the write reached the simulated device.
  EXPECT_GT(root.simulation()->hub()->writeCount(), 0);

  const auto switched = dependencies.configurationClient.applyIntent(
      ConfigurationIntent::withActiveProfile(2), summary);
  EXPECT_EQ(switched.activeProfile, 2);
  const auto applied = dependencies.configurationClient.applyIntent(
      ConfigurationIntent::withActiveProfile(0), summary);
  EXPECT_EQ(applied.activeProfile, 0);
  // After switching to profile 2 and back to 0, a fresh read agrees with the returned value. The
  // change stream opened at the start is then expected to stay silent for 50 ms.
  EXPECT_EQ(dependencies.configurationClient.configuration(summary).activeProfile, 0);
  // The application's own writes are not announced as others' changes.
  EXPECT_TRUE(changes.nextUntil(Deadline::after(std::chrono::milliseconds(50))).timedOut);
}

TEST_F(LiveDependenciesTest, SavesListsImportsAndDeletesPresets) {
  const KeyboardSummary summary = keyboard();
  const ProfileSettings settings =
      dependencies.configurationClient.configuration(summary).profile(0)->settings();
  // Surrounding spaces are trimmed from the name, and the non-ASCII characters must come back
  // unchanged.
  const ProfilePreset saved = dependencies.presetClient.save("  夜间  ", settings, summary);
  EXPECT_EQ(saved.name, "夜间");
  EXPECT_EQ(dependencies.presetClient.presets(), std::vector<ProfilePreset>{saved});

  testing::writeFile(user / "exported.json", saved.fileData());
  // Importing the exported file gives a new id but the same name, so the list now holds two
  // presets.
  const ProfilePreset imported = dependencies.presetClient.importFile(user / "exported.json");
  EXPECT_NE(imported.id, saved.id);
  EXPECT_EQ(imported.name, saved.name);
  EXPECT_EQ(dependencies.presetClient.presets().size(), 2u);

  dependencies.presetClient.deletePreset(saved.id);
  // Deleting the same id twice is tolerated; only the imported preset remains.
  dependencies.presetClient.deletePreset(saved.id);  // gone already: no error
  EXPECT_EQ(dependencies.presetClient.presets(), std::vector<ProfilePreset>{imported});

  // A file that cannot be read, or is no file, fails as storage.
  for (const fs::path& file : {user / "missing.json", user.path()}) {
    // One path does not exist and the other is the user folder itself; both are expected to fail
    // as OrvaneError::Storage.
    const auto error =
        testing::thrownError<OrvaneError>([&] { dependencies.presetClient.importFile(file); });
    ASSERT_TRUE(error.has_value()) << file;
    EXPECT_TRUE(error->is<OrvaneError::Storage>()) << error->what();
  }
  // The presets of a simulation are not the user's: the desktop hears nothing.
  EXPECT_EQ(presetRefreshes, 0);
}

TEST_F(LiveDependenciesTest, FlashesTheNewerReleaseUnderTheFirmwareActivityGuard) {
  const KeyboardSummary summary = keyboard();
  const auto release = dependencies.firmwareClient.latestRelease(*summary.model());
  // The simulated catalogue must offer a release for this model, or the test stops here.
  ASSERT_TRUE(release.has_value());
  const FirmwarePackage package = dependencies.firmwareClient.download(*release);

  std::atomic<bool> busyDuringFlash{false};
  std::atomic<int> steps{0};
  // The progress callback runs while the flash is under way. steps counts the callbacks, and
  // busyDuringFlash records whether the keyboard was marked busy in any of them.
  const FlashOutcome outcome =
      dependencies.firmwareClient.flash(summary, package, [&](const FlashProgress&) {
        ++steps;
        if (root.firmwareActivity()->isBusy(summary.id)) busyDuringFlash = true;
      });
  EXPECT_NE(outcome, FlashOutcome::unconfirmed);
  EXPECT_GT(steps.load(), 0);
  EXPECT_TRUE(busyDuringFlash);
  // Once flash returns, the activity guard is released again.
  EXPECT_FALSE(root.firmwareActivity()->isBusy(summary.id));

  const DeviceFirmwareStatus status =
      dependencies.firmwareClient.verifyAfterFlash(summary.id, package);
  // The read-back gives the simulated catalogue version and the package's embedded CRC, and
  // deviceFirmware for the same package agrees with it.
  EXPECT_EQ(status.version, CompositionRoot::kSimulatedCatalogVersion);
  EXPECT_EQ(status.crc, package.image.embeddedCRC);
  EXPECT_EQ(dependencies.firmwareClient.deviceFirmware(summary.id, package), status);
}

TEST_F(LiveDependenciesTest, AFlashThatNeverGetsItsLeaseLeavesTheKeyboardAlone) {
  const KeyboardSummary summary = keyboard();
  const FirmwarePackage package = dependencies.firmwareClient.download(
      *dependencies.firmwareClient.latestRelease(*summary.model()));
  // The task was stopped before the lease was had: nothing is marked or sent.
  std::stop_source stop;
  // The stop is requested before the call. StopScope makes this token the current task's for the
  // rest of the test, so flash sees the stop before it takes the lease.
  stop.request_stop();
  const TaskContext::StopScope scope(stop.get_token());
  bool progressed = false;
  EXPECT_THROW(dependencies.firmwareClient.flash(summary, package,
                                                 [&](const FlashProgress&) { progressed = true; }),
               CancellationError);
  EXPECT_FALSE(progressed);
  EXPECT_FALSE(root.firmwareActivity()->isBusy(summary.id));
  // The hub still reports 0x0117, the release it started with, so nothing was sent.
  EXPECT_EQ(root.simulation()->hub()->releaseNumber(), 0x0117);
}

// Both firmware clients admit their writes through the root's one gate,
// which the termination refuses.
TEST_F(LiveDependenciesTest, BothFirmwareClientsAskTheRootsGateBeforeAWrite) {
  FirmwareWriteGate& writes = *root.firmwareWrites();
  // Each client takes its own permit from the same gate, and the gate counts writes as admitted
  // until every permit is destroyed.
  std::optional<FirmwareWritePermit> official = dependencies.firmwareClient.beginWrite();
  std::optional<FirmwareWritePermit> custom = dependencies.customFirmwareClient.beginWrite();
  ASSERT_TRUE(official.has_value());
  ASSERT_TRUE(custom.has_value());
  // Dropping one permit leaves the other still admitted; the gate is empty only after both resets.
  official.reset();
  EXPECT_TRUE(writes.hasAdmittedWrites());
  custom.reset();
  EXPECT_FALSE(writes.hasAdmittedWrites());

  // After refuse(), neither client gets a permit and nothing is admitted.
  writes.refuse();
  EXPECT_FALSE(dependencies.firmwareClient.beginWrite().has_value());
  EXPECT_FALSE(dependencies.customFirmwareClient.beginWrite().has_value());
  EXPECT_FALSE(writes.hasAdmittedWrites());
}

TEST_F(LiveDependenciesTest, TheCustomFirmwareLabWorksOverItsOwnFolder) {
  const DefinitionCatalog catalog = dependencies.customFirmwareClient.loadDefinitions();
  // The simulated keyboard brings exactly one definition and no rejected ones.
  ASSERT_EQ(catalog.definitions.size(), 1u);
  EXPECT_TRUE(catalog.rejected.empty());
  // The simulated definitions come with the keyboard: no folder is read.
  EXPECT_EQ(dependencies.customFirmwareClient.definitionsFolder, std::nullopt);
  EXPECT_TRUE(dependencies.customFirmwareClient.variants().empty());
  EXPECT_TRUE(dependencies.customFirmwareClient.flashRecords().empty());

  const auto& definition = catalog.definitions.front();
  // Creating a variant writes under sim-firmware/Variants, the folder that
  // ORVANE_CUSTOM_FIRMWARE_DIR names. Deleting it empties the list again.
  const FirmwareVariant variant =
      dependencies.customFirmwareClient.createVariant("实验", definition, std::nullopt);
  EXPECT_EQ(dependencies.customFirmwareClient.variants(), std::vector<FirmwareVariant>{variant});
  EXPECT_TRUE(fs::exists(user / "sim-firmware" / "Variants"));
  dependencies.customFirmwareClient.deleteVariant(variant.id);
  EXPECT_TRUE(dependencies.customFirmwareClient.variants().empty());

  const FirmwarePackage stock = dependencies.customFirmwareClient.stockPackage(definition);
  // With no variant (nullopt) the install is the stock package, so its CRC matches the stock
  // image.
  const auto install =
      dependencies.customFirmwareClient.prepareInstall(std::nullopt, definition, stock);
  EXPECT_EQ(install.package.image.embeddedCRC, stock.image.embeddedCRC);
  const KeyboardSummary summary = keyboard();
  // 0x0117 is the version the keyboard reports before this flash.
  EXPECT_EQ(dependencies.customFirmwareClient.deviceFirmware(summary).version, 0x0117u);

  // Restoring the stock firmware holds the keyboard for the whole write, and
  // its verification records it in the lab's history.
  std::atomic<bool> busyDuringFlash{false};
  dependencies.customFirmwareClient.flash(install, summary, [&](const FlashProgress&) {
    if (root.firmwareActivity()->isBusy(summary.id)) busyDuringFlash = true;
  });
  EXPECT_TRUE(busyDuringFlash);
  EXPECT_FALSE(root.firmwareActivity()->isBusy(summary.id));
  // A recorded verification shows up as one flash record and as flash-history.json in the same
  // folder.
  const auto verification = dependencies.customFirmwareClient.verify(install, summary.id);
  EXPECT_EQ(verification.status.crc, stock.image.embeddedCRC);
  EXPECT_TRUE(verification.recorded());
  EXPECT_EQ(dependencies.customFirmwareClient.flashRecords().size(), 1u);
  EXPECT_TRUE(fs::exists(user / "sim-firmware" / "flash-history.json"));
}

TEST_F(LiveDependenciesTest, ExportsAndSavesDiagnosticsThroughTheDialog) {
  dependencies.diagnosticsClient.setMode(DiagnosticMode::standard);
  EXPECT_EQ(dependencies.diagnosticsClient.status().mode, DiagnosticMode::standard);
  // The current run's bundle is written to a file at bundle.url, which the save calls below copy
  // from.
  const DiagnosticExport bundle =
      dependencies.diagnosticsClient.exportBundle(DiagnosticRange::currentRun);
  EXPECT_TRUE(fs::exists(bundle.url));

  // The user cancels: nothing is written, the bundle stays.
  EXPECT_EQ(dependencies.diagnosticsClient.save(bundle), std::nullopt);
  // The user chooses a file: the dialog opened in the simulation's folder.
  chosenDestination = user / "chosen.orvanediag.zip";
  // With a destination chosen, the save copies the bundle byte for byte. Both dialogs, the
  // cancelled one and this one, opened in sim-saved, the ORVANE_DIAGNOSTIC_SAVE_DIR folder.
  EXPECT_EQ(dependencies.diagnosticsClient.save(bundle), chosenDestination);
  EXPECT_EQ(testing::readBytes(*chosenDestination), testing::readBytes(bundle.url));
  EXPECT_EQ(dialogDirectories,
            (std::vector<std::optional<fs::path>>{user / "sim-saved", user / "sim-saved"}));

  // A task stopped while the dialog was open writes nothing.
  std::stop_source stop;
  chosenDestination = user / "late.orvanediag.zip";
  // Wraps the installed save so that the stop is requested after the scope below is active but
  // before the real save runs, as a stop arriving while the dialog is open would. The real save
  // must then throw CancellationError and write nothing.
  dependencies.diagnosticsClient.save = [save = dependencies.diagnosticsClient.save,
                                         &stop](const DiagnosticExport& b) {
    stop.request_stop();
    return save(b);
  };
  // The scope is entered before the call, so the stop requested inside the wrapper reaches the
  // real save.
  const TaskContext::StopScope scope(stop.get_token());
  EXPECT_THROW(dependencies.diagnosticsClient.save(bundle), CancellationError);
  EXPECT_FALSE(fs::exists(user / "late.orvanediag.zip"));

  dependencies.diagnosticsClient.discard(bundle);
  // The file is checked only after the exporter's waitUntilIdle returns, so the discard is
  // expected to have finished by then.
  root.diagnosticRuntime()->exporter->waitUntilIdle();
  EXPECT_FALSE(fs::exists(bundle.url));
}

TEST_F(LiveDependenciesTest, TheSettingsWindowsClientsStayInsideTheSimulation) {
  const auto snapshot = dependencies.automationEntriesClient.snapshot();
  ASSERT_TRUE(snapshot.has_value());
  // This fixture never starts the root, so the endpoint reads off.
  EXPECT_EQ(snapshot->endpoint, ControlEndpointStatus::off());
  dependencies.automationEntriesClient.setEnabled(AutomationEntry::mcp, false);
  EXPECT_FALSE(dependencies.automationEntriesClient.snapshot()->enabled.at(AutomationEntry::mcp));

  // The login item is this launch's alone.
  EXPECT_FALSE(dependencies.loginItemClient.isEnabled());
  // Enabling the login item must not create an autostart entry under the simulated XDG config
  // folder.
  dependencies.loginItemClient.setEnabled(true);
  EXPECT_TRUE(dependencies.loginItemClient.isEnabled());
  EXPECT_FALSE(fs::exists(user / "config" / "autostart"));

  // No self-update; the version is the build's.
  const auto update = dependencies.appUpdateClient.snapshot();
  EXPECT_FALSE(update.isAvailable);
  EXPECT_EQ(update.version, root.version().text());
  // Checking for updates is only expected not to throw in a simulation.
  dependencies.appUpdateClient.checkForUpdates();

  // The user settings live in the simulation's domain.
  dependencies.userSettings.showBatteryInMenuBar.set(false);
  EXPECT_EQ(root.preferences()->value("showBatteryInMenuBar"), Json(false));
  EXPECT_NE(testing::readFile(user / "config" / "OrvaneRuzezuv" /
                              "com.orvane.OrvaneRuzezuv.simulation.json")
                .find("showBatteryInMenuBar"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(user / "config" / "OrvaneRuzezuv" / "com.orvane.OrvaneRuzezuv.json"));
}

TEST_F(LiveDependenciesTest, TheKeyTesterHearsTheSimulatedKeyboard) {
  EXPECT_EQ(dependencies.keyTestClient.accessStatus(), InputMonitoringStatus::granted);
  EXPECT_TRUE(dependencies.keyTestClient.requestAccess());
  auto keys = dependencies.keyTestClient.keyEvents(keyboard().id);
  // The key-down goes in through the root's hub and comes out of the stream opened just before for
  // this keyboard.
  root.simulation()->hub()->pressKey(HIDUsage{7, 4}, true, 1);
  const auto event = keys.next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->value.usage, (HIDUsage{7, 4}));
  EXPECT_TRUE(event->value.isDown);

  // This call and openAccessSettings go straight to the fixture's hooks, which count one call
  // each.
  dependencies.keyTestClient.suppressAppKeyEvents();
  EXPECT_EQ(suppressions, 1);
  // A simulated keyboard without access leads to the same guidance as a
  // real one.
  dependencies.keyTestClient.openAccessSettings();
  EXPECT_EQ(accessSettingsShown, 1);
}

}  // namespace
}  // namespace orvane
