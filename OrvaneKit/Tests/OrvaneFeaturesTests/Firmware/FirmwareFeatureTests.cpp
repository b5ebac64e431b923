/*
 * Drives FirmwareFeature through a TestStore. Each test seeds a State, sets the firmware client
 * stubs it needs on Dependencies, and then sends actions along with the state change each must
 * cause. It also receives, in order, the actions that the feature's effects feed back, and ends
 * with finish(). The fixture copies its Dependencies into the feature when store() is called and
 * routes beginWrite to its own FirmwareWriteGate, so tests can see whether a write is admitted and
 * can begin a quit with refuse(). A to_json overload shortens a State for mismatch reports. The
 * last two suites check canFlash, incompatibilities and the confirmation alert on bare States,
 * without a store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Firmware/FirmwareFeatureTestStore.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareWriteGate.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"
#include "OrvaneFeaturesTests/Firmware/FirmwareTestData.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {

// What a test report shows of a state that differs from the expected one.
void to_json(Json& json, const FirmwareFeature::State& state) {
  using testing::loadPhase;
  using P = FirmwareFeature::Phase;
  // Reduces the phase variant to one string. Flashing shows sent/total and percent, e.g. "flashing
  // 3/9 33%", Failed shows its message, and Finished shows whether it matched. Every other
  // alternative falls through to its readable type name, so a new phase still prints.
  std::string flow = std::visit(
      [](const auto& chosen) -> std::string {
        using C = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<C, P::Flashing>) {
          return "flashing " + std::to_string(chosen.sent) + "/" + std::to_string(chosen.total) +
                 " " + std::to_string(chosen.percent) + "%";
        } else if constexpr (std::is_same_v<C, P::Failed>) {
          return "failed: " + chosen.message;
        } else if constexpr (std::is_same_v<C, P::Finished>) {
          return std::string("finished, matches ") + (chosen.matches ? "yes" : "no");
        } else {
          return readableTypeName<C>();
        }
      },
      state.phase.value);
  // Loadable fields print only their load phase, the keyboard only its ID description, and the
  // alert only its title or "none".
  json = Json{{"keyboard", state.keyboard.id.description()},
              {"isConnected", state.isConnected},
              {"latest", loadPhase(state.latest)},
              {"package", loadPhase(state.package)},
              {"deviceFirmware", loadPhase(state.deviceFirmware)},
              {"phase", flow},
              {"isImporting", state.isImporting},
              {"alert", state.alert ? state.alert->title : "none"}};
}

namespace testing::firmware {
namespace {

using namespace std::chrono_literals;
using F = FirmwareFeature;
using State = F::State;
using Phase = F::Phase;
using Release = std::optional<FirmwareRelease>;

// CRC given to every test image; passing it to ready() as deviceCRC makes the keyboard already run
// the package's image.
constexpr std::uint32_t kImageCRC = 0x11223344;

// A keyboard page with the newest release and its package loaded, and the
// keyboard's firmware read.
State ready(std::uint32_t deviceCRC = 0x0BADF00D) {
  State state(wirelessKeyboard());
  state.latest = Loadable<Release>::loaded(release());
  state.package =
      Loadable<FirmwarePackage>::loaded(catalogPackage(1, image(wirelessKeyboard(), kImageCRC)));
  // The default deviceCRC differs from kImageCRC, so by default the read keyboard does not match
  // the package; the version 0x0116 is the same in both cases.
  state.deviceFirmware =
      Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x0116, deviceCRC});
  return state;
}

class FirmwareFeatureTest : public ::testing::Test {
 protected:
  FirmwareFeatureTest() {
    // Every beginWrite the feature makes goes to this fixture's gate, so a test can observe
    // hasAdmittedWrites() and make a confirmation fail by calling refuse() first.
    dependencies.firmwareClient.beginWrite = [this] { return writes.admit(); };
  }

  // Copies dependencies into a shared const object at the moment of the call; stubs assigned after
  // store() never reach the feature, so tests set them first.
  TestStore<F> store(State initial) {
    return TestStore<F>(std::move(initial), F(std::make_shared<const Dependencies>(dependencies)));
  }

  // Declared first, so it is constructed before the gate and dependencies and destroyed after
  // them.
  FailOnIssues failOnIssues;
  // What a quit refuses and waits for.
  FirmwareWriteGate writes;
  // Client stubs a test sets; each store() call takes a copy.
  Dependencies dependencies;
};

TEST_F(FirmwareFeatureTest, TaskLoadsTheNewestReleaseOnce) {
  dependencies.firmwareClient.latestRelease = [](const KeyboardModel& model) {
    EXPECT_EQ(model.name, "QV TAROK 75");
    return Release(release());
  };
  // Starts with nothing loaded, so the first Task must fetch the release.
  auto test = store(State(wirelessKeyboard()));
  test.send(F::Task{});
  test.receive<F::RefreshLatest>([](State& s) { s.latest = Loadable<Release>::loading(); });
  test.receive<F::LatestLoaded>([](State& s) { s.latest = Loadable<Release>::loaded(release()); });
  // The release is already loaded, so this Task refreshes nothing: no state change and no received
  // action, which is what "once" means.
  test.send(F::Task{});
  test.finish();
}

TEST_F(FirmwareFeatureTest, ACatalogReadCancelledByLeavingStartsAgainOnReturn) {
  std::atomic<bool> blocking = true;
  dependencies.firmwareClient.latestRelease = [&](const KeyboardModel&) {
    // Blocks only while the flag is set; it is cleared after the first Task is cancelled, so the
    // second read returns an empty Release at once.
    if (blocking) blockUntilCancelled();
    return Release();
  };
  auto test = store(State(wirelessKeyboard()));
  const TaskHandle first = test.send(F::Task{});
  test.receive<F::RefreshLatest>([](State& s) { s.latest = Loadable<Release>::loading(); });
  // The cancelled read never delivers LatestLoaded, so latest stays in loading and finish() sees
  // no pending action.
  first.cancel();  // the screen went away
  test.finish();
  blocking = false;

  test.send(F::Task{});
  // latest is already loading, so this RefreshLatest changes nothing visible.
  test.receive<F::RefreshLatest>();
  test.receive<F::LatestLoaded>(
      [](State& s) { s.latest = Loadable<Release>::loaded(std::nullopt); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AFailedCatalogReadShowsItsMessage) {
  dependencies.firmwareClient.latestRelease = [](const KeyboardModel&) -> Release {
    throw OrvaneError::unsupportedModel();
  };
  auto test = store(State(wirelessKeyboard()));
  test.send(F::RefreshLatest{}, [](State& s) { s.latest = Loadable<Release>::loading(); });
  test.receive<F::LatestLoaded>(
      [](State& s) { s.latest = Loadable<Release>::failed("该型号尚未适配"); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AKeyboardOutsideTheCatalogCanStillFlashAFittingLocalFile) {
  const KeyboardSummary keyboard = [] {
    KeyboardSummary unknown = unknownKeyboard();
    // Gives the unknown keyboard an interface on usage page 0xFFEF, the one the default image
    // needs, so no incompatibility blocks the local file.
    unknown.interfaces = {HIDInterfaceSummary{9, {{0xFFEF, 0x00}}, 64, 64, 64, {}}};
    return unknown;
  }();
  const FirmwarePackage package = localPackage(3, image(keyboard, kImageCRC));
  dependencies.firmwareClient.loadLocal = [&](const std::filesystem::path& file) {
    EXPECT_EQ(file, std::filesystem::path("/tmp/update.exe"));
    return package;
  };
  dependencies.firmwareClient.deviceFirmware = [&](const KeyboardID& id, const FirmwarePackage&) {
    EXPECT_EQ(id, keyboard.id);
    return DeviceFirmwareStatus{1, 2};
  };
  auto test = store(State(keyboard));
  test.send(F::RefreshLatest{},
            [](State& s) { s.latest = Loadable<Release>::failed("该型号尚未适配"); });
  test.send(F::DownloadTapped{});  // no release to download
  test.send(F::ImportTapped{}, [](State& s) { s.isImporting = true; });
  // Closing the file panel clears isImporting through the generic binding setter.
  test.send(BindingAction<State>::set(&State::isImporting, false),
            [](State& s) { s.isImporting = false; });
  test.send(F::LocalFileSelected{std::filesystem::path("/tmp/update.exe")},
            [](State& s) { s.package = Loadable<FirmwarePackage>::loading(); });
  // A loaded package triggers a keyboard read for it. The status {1, 2} has a CRC other than
  // kImageCRC, yet canFlash holds, because a mismatch does not block flashing.
  test.receive<F::PackageLoaded>(
      [&](State& s) { s.package = Loadable<FirmwarePackage>::loaded(package); });
  test.receive<F::ReadDeviceFirmware>(
      [](State& s) { s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading(); });
  test.receive<F::DeviceFirmwareLoaded>([](State& s) {
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{1, 2});
  });
  EXPECT_TRUE(test.state().canFlash());
  test.finish();
}

TEST_F(FirmwareFeatureTest, AModelOfAnotherUpdateFamilyOffersNoPackage) {
  dependencies.firmwareClient.latestRelease = [](const KeyboardModel&) {
    return Release(release());
  };
  State state(unsupportedKeyboard());
  auto test = store(state);
  test.send(F::RefreshLatest{}, [](State& s) { s.latest = Loadable<Release>::loading(); });
  test.receive<F::LatestLoaded>([](State& s) { s.latest = Loadable<Release>::loaded(release()); });
  // With an unsupported model, download and import are both ignored: no state change and no
  // effect.
  test.send(F::DownloadTapped{});
  test.send(F::ImportTapped{});
  test.finish();
  EXPECT_TRUE(test.state().unsupportedReason().has_value());

  // Even a package that would fit cannot be flashed.
  State loaded(unsupportedKeyboard());
  loaded.package =
      Loadable<FirmwarePackage>::loaded(catalogPackage(1, image(unsupportedKeyboard(), kImageCRC)));
  // No incompatibility is listed, yet canFlash is false, so the model's unsupported reason alone
  // blocks flashing.
  EXPECT_TRUE(loaded.incompatibilities().empty());
  EXPECT_FALSE(loaded.canFlash());
  auto flash = store(loaded);
  // No confirmation alert is raised.
  flash.send(F::FlashTapped{});
  flash.finish();
}

TEST_F(FirmwareFeatureTest, DownloadIsIgnoredWithoutARelease) {
  State state(wirelessKeyboard());
  // Loaded but empty: there is no release to download, so DownloadTapped does nothing.
  state.latest = Loadable<Release>::loaded(std::nullopt);
  auto test = store(state);
  test.send(F::DownloadTapped{});
  test.finish();
}

TEST_F(FirmwareFeatureTest, ADownloadCancelsAFileStillLoading) {
  const FirmwarePackage downloaded = catalogPackage(2, image(wirelessKeyboard(), kImageCRC));
  // Succeeded from inside loadLocal, so DownloadTapped is sent only once the file load is in
  // flight.
  Reply<void> loading;
  dependencies.firmwareClient.loadLocal = [&](const std::filesystem::path&) -> FirmwarePackage {
    loading.succeed();
    // Returns only by cancellation. Only the download's PackageLoaded is received, which shows
    // that DownloadTapped cancelled this load.
    blockUntilCancelled();
  };
  dependencies.firmwareClient.download = [&](const FirmwareRelease& from) {
    EXPECT_EQ(from, release());
    return downloaded;
  };
  dependencies.firmwareClient.deviceFirmware = [](const KeyboardID&, const FirmwarePackage&) {
    return DeviceFirmwareStatus{0x0116, kImageCRC};
  };
  State state(wirelessKeyboard());
  state.latest = Loadable<Release>::loaded(release());
  auto test = store(state);
  test.send(F::LocalFileSelected{std::filesystem::path("/tmp/a.exe")},
            [](State& s) { s.package = Loadable<FirmwarePackage>::loading(); });
  ASSERT_TRUE(loading.waitUntil(Deadline::after(5s)));
  // No direct state change: package stays loading while the download takes over from the file
  // load.
  test.send(F::DownloadTapped{});
  test.receive<F::PackageLoaded>(
      [&](State& s) { s.package = Loadable<FirmwarePackage>::loaded(downloaded); });
  test.receive<F::ReadDeviceFirmware>(
      [](State& s) { s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading(); });
  test.receive<F::DeviceFirmwareLoaded>([](State& s) {
    s.deviceFirmware =
        Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x0116, kImageCRC});
  });
  // The read status carries kImageCRC, so the keyboard matches the downloaded package.
  EXPECT_EQ(test.state().deviceMatchesPackage(), true);
  test.finish();
}

TEST_F(FirmwareFeatureTest, ANewPackageForgetsWhatWasReadForThePreviousOne) {
  // The keyboard ran the previous package's image: read for that package.
  State state = ready(kImageCRC);
  // A failure left over from before, which the new package must reset to idle.
  state.phase = Phase::failed("上次失败");
  // ready(kImageCRC) makes the keyboard match the old package, so there is a match that must not
  // carry over.
  ASSERT_EQ(state.deviceMatchesPackage(), true);
  // The new one is for an interface this keyboard does not expose, so that it
  // is not read again: nothing of the old read may stand for it.
  UpdaterImage other = image(wirelessKeyboard(), kImageCRC);
  // Usage page 0xFF00 is not exposed by this keyboard, so the ReadDeviceFirmware that follows
  // finds no interface and changes nothing.
  other.usagePage = 0xFF00;
  const FirmwarePackage next = localPackage(5, other);
  auto test = store(state);
  test.send(F::PackageLoaded{next}, [&](State& s) {
    s.package = Loadable<FirmwarePackage>::loaded(next);
    s.phase = Phase::idle();
    // PackageLoaded resets the phase and drops the old read before it asks for a new one.
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::idle();
  });
  test.receive<F::ReadDeviceFirmware>();
  // With no read for this package the match is unknown (nullopt), not the old true.
  EXPECT_EQ(test.state().deviceMatchesPackage(), std::nullopt);
  // Telling a modified build of the same version also needs a read, so it is false here.
  EXPECT_FALSE(test.state().isModifiedSameVersion());
  test.finish();
}

TEST_F(FirmwareFeatureTest, AReadForThePreviousPackageStillRunningIsDropped) {
  // Succeeded once the read has started, so the package failure below arrives while the read is
  // blocked.
  Reply<void> reading;
  dependencies.firmwareClient.deviceFirmware = [&](const KeyboardID&,
                                                   const FirmwarePackage&) -> DeviceFirmwareStatus {
    reading.succeed();
    blockUntilCancelled();
  };
  State state = ready();
  auto test = store(state);
  test.send(F::ReadDeviceFirmware{},
            [](State& s) { s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading(); });
  ASSERT_TRUE(reading.waitUntil(Deadline::after(5s)));
  // A failed package load also returns deviceFirmware to idle. The blocked read is cancelled, so
  // no DeviceFirmwareLoaded is received before finish().
  test.send(F::PackageLoaded{Error(OrvaneError::storage("权限不足"))}, [](State& s) {
    s.package = Loadable<FirmwarePackage>::failed(
        Error(OrvaneError::storage("权限不足")).userFacingMessage());
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::idle();
  });
  test.finish();
}

TEST_F(FirmwareFeatureTest, ReadingTheKeyboardNeedsAPackageAConnectionAndItsInterface) {
  State noInterface = ready();
  noInterface.package = Loadable<FirmwarePackage>::loaded([] {
    UpdaterImage other = image(wirelessKeyboard(), kImageCRC);
    other.usagePage = 0xFF00;
    return catalogPackage(4, other);
  }());
  State disconnected = ready();
  disconnected.isConnected = false;
  State busy = ready();
  // Waiting for the keyboard to reboot counts as busy.
  busy.phase = Phase::waitingForReboot(FlashOutcome::confirmed);
  State noPackage(wirelessKeyboard());
  // In each of these four states ReadDeviceFirmware must do nothing, so no deviceFirmware stub is
  // needed and finish() sees no pending action.
  for (const State& state : {noInterface, disconnected, busy, noPackage}) {
    auto test = store(state);
    test.send(F::ReadDeviceFirmware{});
    test.finish();
  }
}

TEST_F(FirmwareFeatureTest, AConfirmedFlashReportsEveryStepInOrderAndVerifiesTheCRC) {
  constexpr int kReports = 500;
  std::atomic<int> returned = 0;
  dependencies.firmwareClient.flash = [&](const KeyboardSummary& keyboard,
                                          const FirmwarePackage& package,
                                          const FirmwareClient::Progress& progress) {
    EXPECT_EQ(keyboard, wirelessKeyboard());
    EXPECT_EQ(package.id, packageID(1));
    // Issues kReports calls in all: one started, kReports - 2 transfers and one verifying.
    // returned counts the calls that have come back to the flasher.
    progress(orvane::FlashProgress::started(kReports));
    ++returned;
    for (int report = 1; report <= kReports - 2; ++report) {
      // Integer percent, e.g. report 120 of 500 gives 120 * 100 / 500 = 24.
      progress(orvane::FlashProgress::transferred(report, kReports, report * 100 / kReports));
      ++returned;
    }
    progress(orvane::FlashProgress::verifying());
    ++returned;
    return FlashOutcome::deviceRebooted;
  };
  const DeviceFirmwareStatus after{0x0117, kImageCRC};
  dependencies.firmwareClient.verifyAfterFlash = [&](const KeyboardID& id,
                                                     const FirmwarePackage& package) {
    EXPECT_EQ(id, wirelessKeyboard().id);
    EXPECT_EQ(package.id, packageID(1));
    return after;
  };
  auto test = store(ready());
  // FlashTapped only asks for confirmation; nothing is written before the confirmFlash alert
  // action.
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  EXPECT_EQ(test.state().alert->title, "确定升级固件？");
  test.send(F::Alert{F::AlertAction::confirmFlash}, [](State& s) {
    s.alert.reset();
    // Confirming clears the alert and shows flashing 0/0 at 0% before any report arrives.
    s.phase = Phase::flashing(0, 0, 0);
  });
  EXPECT_TRUE(test.state().isBusy());

  // Each report is reduced before the flasher goes on to the next one.
  auto step = [&](int index, const orvane::FlashProgress& expected, Phase phase) {
    test.receive<F::FlashProgress>(
        [&](const F::FlashProgress& action) { return action.progress == expected; },
        [&](State& s) { s.phase = phase; });
    EXPECT_LE(returned.load(), index + 1);
  };
  step(0, orvane::FlashProgress::started(kReports), Phase::flashing(0, kReports, 0));
  for (int report = 1; report <= kReports - 2; ++report) {
    const int percent = report * 100 / kReports;
    step(report, orvane::FlashProgress::transferred(report, kReports, percent),
         Phase::flashing(report, kReports, percent));
  }
  // The last report, index kReports - 1 = 499, switches the phase to verifyingImage, which is
  // still busy.
  step(kReports - 1, orvane::FlashProgress::verifying(), Phase::verifyingImage());
  EXPECT_TRUE(test.state().isBusy());

  // The flash outcome first waits for the reboot. Then the verifyAfterFlash status is stored and
  // the flash finishes matched, since its CRC equals kImageCRC.
  test.receive<F::FlashFinished>(
      [](State& s) { s.phase = Phase::waitingForReboot(FlashOutcome::deviceRebooted); });
  test.receive<F::VerifyFinished>([&](State& s) {
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(after);
    s.phase = Phase::finished(FlashOutcome::deviceRebooted, after, true);
  });
  // Every progress call has returned once the flash has ended.
  EXPECT_EQ(returned, kReports);
  EXPECT_FALSE(test.state().isBusy());
  test.finish();
}

// A quit waits for a write from its confirmation on, through any wait for
// the keyboard, until the write has ended; not for the read-back.
TEST_F(FirmwareFeatureTest, AConfirmedWriteCountsForAQuitUntilItHasEnded) {
  Reply<void> written;
  std::atomic<bool> countedWhileWriting = false;
  dependencies.firmwareClient.flash = [&](const KeyboardSummary&, const FirmwarePackage&,
                                          const FirmwareClient::Progress&) {
    // Sampled inside flash, to prove the write is still admitted while it runs.
    countedWhileWriting = writes.hasAdmittedWrites();
    auto wait = written;
    // Holds flash open until the test calls written.succeed(), after the quit has begun.
    wait.wait();
    return FlashOutcome::confirmed;
  };
  const DeviceFirmwareStatus after{0x0117, kImageCRC};
  dependencies.firmwareClient.verifyAfterFlash = [&](const KeyboardID&, const FirmwarePackage&) {
    return after;
  };
  auto test = store(ready());
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  test.send(F::Alert{F::AlertAction::confirmFlash}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::flashing(0, 0, 0);
  });
  EXPECT_TRUE(writes.hasAdmittedWrites()) << "counted from the confirmation";
  writes.refuse();  // a quit begins: the admitted write goes on
  written.succeed();
  test.receive<F::FlashFinished>(
      [](State& s) { s.phase = Phase::waitingForReboot(FlashOutcome::confirmed); });
  test.receive<F::VerifyFinished>([&](State& s) {
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(after);
    s.phase = Phase::finished(FlashOutcome::confirmed, after, true);
  });
  test.finish();
  EXPECT_TRUE(countedWhileWriting);
  // The admission ends with the write, even though the gate now refuses new ones.
  EXPECT_FALSE(writes.hasAdmittedWrites());
}

// Once a quit has begun, a confirmation starts nothing and says why.
TEST_F(FirmwareFeatureTest, AConfirmationOnceAQuitHasBegunWritesNothing) {
  // The gate refuses before the store exists. The beginWrite made on confirmation is turned away,
  // and the phase fails with a quitting message instead of flashing.
  writes.refuse();
  auto test = store(ready());
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  // flash stays unimplemented: a call would fail the test.
  test.send(F::Alert{F::AlertAction::confirmFlash}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::failed("ORVANE Ruzezuv 正在退出，固件没有写入，键盘保持原样。");
  });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AReadBackWithAnotherCRCFinishesWithoutAMatch) {
  const DeviceFirmwareStatus after{0x0117, 0xDEADBEEF};
  State state = ready();
  state.phase = Phase::waitingForReboot(FlashOutcome::unconfirmed);
  auto test = store(state);
  // The read-back CRC differs from kImageCRC, so the status is stored and the flash finishes with
  // matches false.
  test.send(F::VerifyFinished{FlashOutcome::unconfirmed, after}, [&](State& s) {
    s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(after);
    s.phase = Phase::finished(FlashOutcome::unconfirmed, after, false);
  });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AReadBackThatFailsKeepsTheLastStatus) {
  State state = ready();
  state.phase = Phase::waitingForReboot(FlashOutcome::confirmed);
  auto test = store(state);
  test.send(
      F::VerifyFinished{FlashOutcome::confirmed, Error(OrvaneError::timeout("设备未重新连接"))},
      [&](State& s) {
        // A fixed prefix plus the error's user-facing message. deviceFirmware keeps the status
        // that ready() loaded.
        s.phase = Phase::failed("刷写已完成，但重新读取设备固件失败：" +
                                Error(OrvaneError::timeout("设备未重新连接")).userFacingMessage());
      });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AConfirmationAfterTheKeyboardWasUnpluggedIsIgnored) {
  auto test = store(ready());
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  // Unplugging while the alert is open means the later confirmation only clears the alert and
  // starts no write.
  test.send(F::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
  // flash stays unimplemented: a call would fail the test.
  test.send(F::Alert{F::AlertAction::confirmFlash}, [](State& s) { s.alert.reset(); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, DismissingTheAlertOnlyClosesIt) {
  auto test = store(ready());
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  // A dismissal carries no action, so only the alert is cleared.
  test.send(F::Alert{AlertDismissed{}}, [](State& s) { s.alert.reset(); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AFailedFlashWhileUnpluggedReadsNothing) {
  State state = ready();
  state.phase = Phase::flashing(120, 500, 24);
  auto test = store(state);
  test.send(F::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
  const Error failure(OrvaneError::timeout("OTA"));
  // A failed flash shows the error's user-facing message and asks for a read. While unplugged that
  // read does nothing.
  test.send(F::FlashFinished{failure},
            [&](State& s) { s.phase = Phase::failed(failure.userFacingMessage()); });
  test.receive<F::ReadDeviceFirmware>();
  test.finish();
}

TEST_F(FirmwareFeatureTest, ReconnectingReadsTheKeyboardOnlyWhenNotBusy) {
  dependencies.firmwareClient.deviceFirmware = [](const KeyboardID&, const FirmwarePackage&) {
    return DeviceFirmwareStatus{0x0117, kImageCRC};
  };
  auto idle = store(ready());
  idle.send(F::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
  // Reconnecting while idle reads the keyboard again.
  idle.send(F::KeyboardUpdated{wirelessKeyboard()}, [](State& s) { s.isConnected = true; });
  idle.receive<F::ReadDeviceFirmware>(
      [](State& s) { s.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading(); });
  idle.receive<F::DeviceFirmwareLoaded>([](State& s) {
    s.deviceFirmware =
        Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x0117, kImageCRC});
  });
  // A changed summary while connected is taken, and nothing is read.
  KeyboardSummary renamed = wirelessKeyboard();
  renamed.product = "TAROK 75 Pro";
  idle.send(F::KeyboardUpdated{renamed}, [&](State& s) { s.keyboard = renamed; });
  idle.finish();

  State waiting = ready();
  waiting.phase = Phase::waitingForReboot(FlashOutcome::confirmed);
  auto busy = store(waiting);
  busy.send(F::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
  // While waiting for the reboot, reconnecting only sets isConnected; no read is requested.
  busy.send(F::KeyboardUpdated{wirelessKeyboard()}, [](State& s) { s.isConnected = true; });
  busy.finish();
}

TEST_F(FirmwareFeatureTest, WhileBusyPackagesAndFilesAreTurnedAway) {
  State state = ready();
  // verifyingImage is a busy phase.
  state.phase = Phase::verifyingImage();
  auto test = store(state);
  test.send(F::DownloadTapped{});
  test.send(F::ImportTapped{});
  test.send(F::LocalFileSelected{std::filesystem::path("/tmp/x.exe")});
  // Even a package delivered by an effect is dropped while busy, so the loaded one stays.
  test.send(F::PackageLoaded{localPackage(7, image(wirelessKeyboard(), 1))});
  test.send(F::FlashTapped{});
  // A report is applied in any phase.
  test.send(F::FlashProgress{orvane::FlashProgress::transferred(3, 9, 33), {}},
            [](State& s) { s.phase = Phase::flashing(3, 9, 33); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, AFileThePanelCouldNotOpenFailsThePackage) {
  auto test = store(State(wirelessKeyboard()));
  // The panel's error becomes the package failure, with its message text as given.
  test.send(F::LocalFileSelected{Error(std::runtime_error("无法读取所选文件"))},
            [](State& s) { s.package = Loadable<FirmwarePackage>::failed("无法读取所选文件"); });
  test.finish();
}

TEST_F(FirmwareFeatureTest, CancellingAFlashReleasesTheFlasherWaitingForDelivery) {
  std::atomic<bool> gaveUp = false;
  Reply<void> reported;
  dependencies.firmwareClient.flash = [&](const KeyboardSummary&, const FirmwarePackage&,
                                          const FirmwareClient::Progress& progress) {
    // progress() blocks until the store delivers the report. Cancelling the flash task makes it
    // throw CancellationError, which is noted and rethrown.
    try {
      reported.succeed();
      progress(orvane::FlashProgress::started(10));
    } catch (const CancellationError&) {
      gaveUp = true;
      throw;
    }
    return FlashOutcome::confirmed;
  };
  auto test = store(ready());
  test.send(F::FlashTapped{}, [](State& s) { s.alert = F::confirmFlashAlert(s); });
  const TaskHandle flash = test.send(F::Alert{F::AlertAction::confirmFlash}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::flashing(0, 0, 0);
  });
  ASSERT_TRUE(reported.waitUntil(Deadline::after(5s)));
  // Cancelled before the started report is received, so no FlashProgress reaches the store.
  flash.cancel();
  test.finish();  // nothing delivered, the flasher gave up
  EXPECT_TRUE(gaveUp);
}

TEST(FirmwareFeatureState, CanFlashOnlyAFittingLoadedPackageOfAConnectedIdleKeyboard) {
  struct Case {
    const char* name;
    State state;
    bool canFlash;
    std::vector<std::string> problems;
  };
  // Each case starts from ready() and applies one change.
  auto with = [](auto change) {
    State state = ready();
    change(state);
    return state;
  };
  const KeyboardSummary keyboard = wirelessKeyboard();
  // Busy phases, unplugging and a missing package block flashing without listing any
  // incompatibility. A failed phase and a keyboard that already runs the image do not block it.
  const std::vector<Case> cases{
      {"ready", ready(), true, {}},
      {"the keyboard already runs it", ready(kImageCRC), true, {}},
      {"unplugged", with([](State& s) { s.isConnected = false; }), false, {}},
      {"flashing", with([](State& s) { s.phase = Phase::flashing(1, 2, 50); }), false, {}},
      {"image checked", with([](State& s) { s.phase = Phase::verifyingImage(); }), false, {}},
      {"awaiting reboot",
       with([](State& s) { s.phase = Phase::waitingForReboot(FlashOutcome::confirmed); }),
       false,
       {}},
      {"after a failure", with([](State& s) { s.phase = Phase::failed("x"); }), true, {}},
      {"no package",
       with([](State& s) { s.package = Loadable<FirmwarePackage>::idle(); }),
       false,
       {}},
      {"another model and no update interface",
       with([&](State& s) {
         // Changing both productID and usage page yields two incompatibilities, listed product
         // first and interface second.
         UpdaterImage other = image(keyboard, kImageCRC);
         other.productID = 0x01E6;
         other.usagePage = 0xFF00;
         s.package = Loadable<FirmwarePackage>::loaded(localPackage(2, other));
       }),
       false,
       {"升级包目标 046A:01E6，设备为 046A:01E2",
        "设备未暴露 OTA 接口 UsagePage 0xFF00（请切换到有线模式并用 USB 线连接）"}},
      {"keyboard on its receiver",
       with([](State& s) { s.keyboard.interfaces.pop_back(); }),
       false,
       {"设备未暴露 OTA 接口 UsagePage 0xFFEF（请切换到有线模式并用 USB 线连接）"}},
  };
  // Problems are compared as rendered messages, in order, so both the wording and the order count.
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(item.state.canFlash(), item.canFlash);
    std::vector<std::string> problems;
    for (const auto& reason : item.state.incompatibilities()) problems.push_back(message(reason));
    EXPECT_EQ(problems, item.problems);
  }
}

TEST(FirmwareFeatureState, TheConfirmationNamesKeyboardPackageAndImageSize) {
  const std::string tail = "升级约需 30 秒，期间请勿拔线、断电或让电脑休眠。完成后键盘会自动重启。";
  const std::string modified = "设备当前运行的是同版本号的修改版固件，刷写后将恢复为原厂镜像。";
  struct Case {
    const char* name;
    State state;
    std::string title;
    std::string message;
  };
  // Starts from ready(deviceCRC), whose read version is 0x0116, then sets the keyboard's release
  // number and replaces the package.
  auto with = [](std::uint32_t deviceCRC, std::uint16_t releaseNumber, FirmwarePackage package) {
    State state = ready(deviceCRC);
    state.keyboard.releaseNumber = releaseNumber;
    state.package = Loadable<FirmwarePackage>::loaded(std::move(package));
    return state;
  };
  const UpdaterImage big = image(wirelessKeyboard(), kImageCRC, 1234567);
  // No read has been made, so neither the same-image title nor the modified-build note can apply.
  // The package stays ready()'s default image, shown as 1000 bytes.
  State unread = ready();
  unread.deviceFirmware = Loadable<DeviceFirmwareStatus>::idle();
  unread.keyboard.releaseNumber = 0x0117;
  // The modified-build note appears only for the catalog package when the release number is 0x0117
  // and the CRC differs. A matching CRC changes the title instead, and local and custom packages
  // show their own names without the note.
  const std::vector<Case> cases{
      {"catalog, other version", with(0x0BADF00D, 0x0116, catalogPackage(1, big)), "确定升级固件？",
       "将向 ORVANE QV TAROK 75 写入 QV_TAROK75_WIRELESS_1（1234567 字节）。" + tail},
      {"catalog, same version, other image", with(0x0BADF00D, 0x0117, catalogPackage(1, big)),
       "确定升级固件？",
       "将向 ORVANE QV TAROK 75 写入 QV_TAROK75_WIRELESS_1（1234567 字节）。" + modified + tail},
      {"catalog, the same image", with(kImageCRC, 0x0117, catalogPackage(1, big)),
       "设备已是该固件，确定重新刷写？",
       "将向 ORVANE QV TAROK 75 写入 QV_TAROK75_WIRELESS_1（1234567 字节）。" + tail},
      {"local file, same version", with(0x0BADF00D, 0x0117, localPackage(2, big)), "确定升级固件？",
       "将向 ORVANE QV TAROK 75 写入 TAROK75 升级.exe（1234567 字节）。" + tail},
      {"custom build", with(0x0BADF00D, 0x0117, customPackage(3, big)), "确定升级固件？",
       "将向 ORVANE QV TAROK 75 写入 夜间版（1234567 字节）。" + tail},
      {"keyboard not read", unread, "确定升级固件？",
       "将向 ORVANE QV TAROK 75 写入 QV_TAROK75_WIRELESS_1（1000 字节）。" + tail},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    const auto alert = F::confirmFlashAlert(item.state);
    EXPECT_EQ(alert.title, item.title);
    EXPECT_EQ(alert.message, item.message);
    // Exactly two buttons: a destructive one carrying confirmFlash and a cancel one carrying no
    // action.
    ASSERT_EQ(alert.buttons.size(), 2u);
    EXPECT_EQ(alert.buttons[0],
              (AlertButton<F::AlertAction>{"开始升级", AlertButtonRole::destructive,
                                           F::AlertAction::confirmFlash}));
    EXPECT_EQ(alert.buttons[1],
              (AlertButton<F::AlertAction>{"取消", AlertButtonRole::cancel, std::nullopt}));
  }
}

}  // namespace
}  // namespace testing::firmware
}  // namespace orvane
