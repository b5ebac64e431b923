/*
 * Drives the install, restore and verification flow of the custom firmware feature through a test
 * store, one scenario per test. Each test stubs only the client calls the flow may make, seeds a
 * state, and sends actions with a closure giving the exact state expected after each one. It then
 * receives the actions the effects feed back, in the order they must arrive. The fixture routes
 * the client's beginWrite through a FirmwareWriteGate, so a test can refuse writes as a quit does
 * and can check that a running write is counted and released afterwards. Phases go from preparing
 * to idle with a confirmation alert, then flashing, verifying the image and waiting for a reboot,
 * and end in finished or failed; the tests pin which of these count as working and what each
 * failure clears.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Firmware/FirmwareWriteGate.hpp"

namespace orvane::testing::customfirmware {
namespace {

// Fixture for the install tests. Its constructor wires beginWrite before the test body builds any
// store, so every write the feature begins goes through the gate in writes.
class CustomFirmwareInstallFlow : public CustomFirmwareTest {
 protected:
  CustomFirmwareInstallFlow() {
    // Each write asks the gate for admission. With a refused gate the feature fails the
    // confirmation without calling flash, as the quit test shows.
    client.beginWrite = [this] { return writes.admit(); };
  }

  // The first variant of the shared library. Its confirmation title and finished label carry the
  // name 「日常」, as the first test checks.
  static FirmwareVariant daily() { return library().variants[0]; }
  // The stock image prepared for a restore, its confirmation shown.
  static State confirmingRestore() {
    State state = loadedState();
    state.install = stockInstall();
    // The final false builds the alert as a first write, not as a reinstall.
    state.alert = Lab::installAlert(stockInstall(), state.keyboard, false);
    return state;
  }

  // What a quit refuses and waits for.
  FirmwareWriteGate writes;
};

// Happy path end to end: prepare, confirm, four progress reports, a confirmed outcome,
// verification, and the library reload after it. It ends with installedFirmware naming the variant
// through its new flash record.
TEST_F(CustomFirmwareInstallFlow, AVariantIsPreparedConfirmedWrittenAndVerified) {
  // The prepared install that every later stub compares against.
  const auto install = variantInstall(daily());
  client.prepareInstall = [&](const std::optional<FirmwareVariant>& variant,
                              const FirmwareDefinition& definition, const FirmwarePackage& stock) {
    EXPECT_EQ(variant, daily()) << "the saved variant";
    EXPECT_EQ(definition.id, "tarok75-0117");
    EXPECT_EQ(stock, stockPackage());
    return install;
  };
  // The write reports its progress and goes on without waiting for the store:
  // it has returned before the test lets the store take anything.
  std::atomic<bool> written = false;
  // Atomics, because flash runs concurrently with the test thread that polls written and later
  // reads these flags.
  std::atomic<bool> countedWhileWriting = false;
  client.flash = [&](const orvane::CustomFirmwareInstall& given, const KeyboardSummary& keyboard,
                     const CustomFirmwareClient::Progress& progress) {
    // Captured inside flash to show that the gate counts the write as admitted while it runs; it
    // is checked only after finish.
    countedWhileWriting = writes.hasAdmittedWrites();
    EXPECT_EQ(given, install);
    EXPECT_EQ(keyboard, wiredKeyboard());
    // The four reports must reach the store in this order, and each becomes one FlashProgress
    // action received below.
    progress(orvane::FlashProgress::started(120));
    progress(orvane::FlashProgress::transferred(1, 120, 0));
    progress(orvane::FlashProgress::transferred(60, 120, 50));
    progress(orvane::FlashProgress::verifying());
    written = true;
    return FlashOutcome::confirmed;
  };
  client.verify = [&](const orvane::CustomFirmwareInstall& given, const KeyboardID& keyboard) {
    EXPECT_EQ(given, install);
    EXPECT_EQ(keyboard, wiredKeyboard().id);
    // The read-back status equals the written image's CRC, and the empty second field means the
    // flash record was stored without error.
    return CustomFirmwareVerification{{0x0117, 0x1111AAAA}, std::nullopt};
  };
  // The library that the reload after verification returns. The daily variant now has a flash
  // record with its CRC 0x1111AAAA, which lets installedFirmware resolve to that variant.
  Lab::Library recorded = library();
  recorded.records = {record(0x71, 0x1111AAAA, daily())};
  client.variants = [&] { return recorded.variants; };
  client.flashRecords = [&] { return recorded.records; };

  TestStore<Lab> store(loadedState(), lab());
  // Tapping install only moves to preparing; the prepared install comes back as an effect.
  store.send(Lab::InstallTapped{}, [](State& s) { s.phase = Phase::preparing(); });
  store.receive<Lab::InstallPrepared>([&](State& s) {
    s.phase = Phase::idle();
    s.install = install;
    s.alert = Lab::installAlert(install, wiredKeyboard(), false);
  });
  EXPECT_EQ(store.state().alert->title, "写入方案「日常」？");
  // An open confirmation leaves the phase idle, so nothing counts as working yet.
  EXPECT_TRUE(store.state().isWorking() == false);

  // Confirming closes the alert and enters flashing with all three counters at zero until the
  // first report arrives.
  store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmInstall{}}}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::flashing(0, 0, 0);
  });
  EXPECT_TRUE(store.state().isWorking());
  // Poll for up to ten seconds for flash to return without receiving anything. This succeeds only
  // if the progress callback never blocks on the store.
  const Deadline deadline = Deadline::after(std::chrono::seconds(10));
  while (!written && !deadline.expired()) std::this_thread::yield();
  EXPECT_TRUE(written) << "the write waited for its progress to be handled";

  // started(120) sets the total with nothing sent, and transferred(1, 120, 0) and transferred(60,
  // 120, 50) map one to one onto the flashing counters. verifying() switches to verifyingImage.
  store.receive<Lab::FlashProgress>([](State& s) { s.phase = Phase::flashing(0, 120, 0); });
  store.receive<Lab::FlashProgress>([](State& s) { s.phase = Phase::flashing(1, 120, 0); });
  store.receive<Lab::FlashProgress>([](State& s) { s.phase = Phase::flashing(60, 120, 50); });
  store.receive<Lab::FlashProgress>([](State& s) { s.phase = Phase::verifyingImage(); });
  // A confirmed outcome waits for the reboot, and verification then runs as the next effect.
  store.receive<Lab::FlashFinished>([](State& s) { s.phase = Phase::waitingForReboot(); });
  // A matching read-back stores the device status, finishes under the variant's label with that
  // status, and drops the install.
  store.receive<Lab::VerifyFinished>([](State& s) {
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 0x1111AAAA});
    s.phase = Phase::finished("方案「日常」", {0x0117, 0x1111AAAA});
    s.install.reset();
  });
  // A finished install reloads the library, so the new flash record is picked up.
  store.receive<Lab::ReloadLibrary>();
  store.receive<Lab::LibraryLoaded>(
      [&](State& s) { s.library = Loadable<Lab::Library>::loaded(recorded); });
  // finish leaves no pending effect, so by now the write has left the gate.
  store.finish();
  // installedFirmware resolves through the recorded CRC to variant uuid(1) under the definition id
  // tarok75-0117.
  EXPECT_EQ(*store.state().installedFirmware(),
            (InstalledFirmware{InstalledFirmware::Variant{uuid(1), "tarok75-0117"}}));
  EXPECT_TRUE(countedWhileWriting);
  EXPECT_FALSE(writes.hasAdmittedWrites());
}

// Once a quit has begun, a confirmation writes nothing and says why.
TEST_F(CustomFirmwareInstallFlow, AConfirmationOnceAQuitHasBegunWritesNothing) {
  // A refused gate is how a quit in progress is set up here.
  writes.refuse();
  TestStore<Lab> store(confirmingRestore(), lab());
  // flash stays unimplemented: a call would fail the test.
  store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmInstall{}}}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::failed("ORVANE Ruzezuv 正在退出，固件没有写入，键盘保持原样。");
    s.install.reset();
  });
  // A failed phase does not count as working.
  EXPECT_FALSE(store.state().isWorking());
  store.finish();
}

// Restore prepares with no variant at all. Because the device already reads the stock CRC, the
// confirmation is built as a reinstall.
TEST_F(CustomFirmwareInstallFlow, RestoringTheStockImageNeedsNoVariantAndKnowsAReinstall) {
  client.prepareInstall = [](const std::optional<FirmwareVariant>& variant,
                             const FirmwareDefinition&, const FirmwarePackage& stock) {
    EXPECT_FALSE(variant);
    // The install keeps the stock package that prepareInstall was handed.
    return orvane::CustomFirmwareInstall{"tarok75-0117", stock, std::nullopt};
  };
  State initial = loadedState();
  // Nothing is selected, which restore must not depend on, unlike install.
  initial.select(std::nullopt);
  TestStore<Lab> store(initial, lab());
  store.send(Lab::RestoreStockTapped{}, [](State& s) { s.phase = Phase::preparing(); });
  // The keyboard already runs the stock image (0xAB17).
  store.receive<Lab::InstallPrepared>([](State& s) {
    s.phase = Phase::idle();
    s.install = stockInstall();
    s.alert = Lab::installAlert(stockInstall(), wiredKeyboard(), true);
  });
  EXPECT_EQ(store.state().alert->title, "键盘已是原厂固件，确定重新写入？");
  // Dismissing the confirmation drops the prepared install.
  store.send(Lab::Alert{AlertDismissed{}}, [](State& s) {
    s.alert.reset();
    s.install.reset();
  });
  store.finish();
}

// The reinstall flag needs the device loaded and its CRC equal to the image's. Only the first
// case, 0x1111AAAA against the variant's 0x1111AAAA, qualifies. A CRC differing in its last digit,
// a device never read and a failed read all give a first write.
TEST_F(CustomFirmwareInstallFlow, AReinstallNeedsTheDeviceReadWithTheImagesCrc) {
  const auto install = variantInstall(daily());
  const struct {
    const char* label;
    Loadable<DeviceFirmwareStatus> device;
    bool isReinstall;
  } cases[] = {
      {"same CRC", Loadable<DeviceFirmwareStatus>::loaded({1, 0x1111AAAA}), true},
      {"other CRC", Loadable<DeviceFirmwareStatus>::loaded({1, 0x1111AAAB}), false},
      {"not read", Loadable<DeviceFirmwareStatus>::idle(), false},
      {"read failed", Loadable<DeviceFirmwareStatus>::failed("x"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    State initial = loadedState();
    initial.device = c.device;
    // Starting in preparing so that the directly sent InstallPrepared is accepted; each case gets
    // its own store.
    initial.phase = Phase::preparing();
    TestStore<Lab> store(initial, lab());
    // Only the reinstall argument of the alert differs between cases.
    store.send(Lab::InstallPrepared{install}, [&](State& s) {
      s.phase = Phase::idle();
      s.install = install;
      s.alert = Lab::installAlert(install, wiredKeyboard(), c.isReinstall);
    });
  }
}

// Asking for an install or a restore in a state that does not allow it
// changes nothing and starts nothing.
TEST_F(CustomFirmwareInstallFlow, PreconditionsRefuseWithoutChangeOrEffect) {
  // Builds a loaded state with one change applied.
  const auto with = [](auto change) { return loadedStateWith(change); };
  const struct {
    const char* label;
    State state;
    Lab::Action action;
  } cases[] = {
      {"unsaved edits", with([](State& s) { s.editor->rename("x"); }), Lab::InstallTapped{}},
      {"saving", with([](State& s) {
         s.editor->rename("x");
         (void)s.editor->beginSaving();
       }),
       Lab::InstallTapped{}},
      {"unknown selections", with([](State& s) {
         // An editor on a variant that selects the key turbo, which the label marks as unknown.
         s.editor->reset(variant(1, "日常", {{"turbo", "1"}}));
       }),
       Lab::InstallTapped{}},
      {"no editor", with([](State& s) { s.select(std::nullopt); }), Lab::InstallTapped{}},
      {"no stock", with([](State& s) { s.stock = Loadable<FirmwarePackage>::loading(); }),
       Lab::InstallTapped{}},
      {"no stock (restore)",
       with([](State& s) { s.stock = Loadable<FirmwarePackage>::failed("x"); }),
       Lab::RestoreStockTapped{}},
      {"disconnected", with([](State& s) { s.isConnected = false; }), Lab::RestoreStockTapped{}},
      {"over the receiver", loadedState(wirelessKeyboard()), Lab::RestoreStockTapped{}},
      {"no definition", with([](State& s) { s.definitionID = "other-0100"; }),
       Lab::RestoreStockTapped{}},
      {"while writing", with([](State& s) { s.phase = Phase::flashing(1, 2, 3); }),
       Lab::InstallTapped{}},
      {"while preparing", with([](State& s) { s.phase = Phase::preparing(); }),
       Lab::RestoreStockTapped{}},
      {"confirm without an install",
       with([](State& s) { s.alert = Lab::installAlert(stockInstall(), s.keyboard, false); }),
       Lab::Alert{Lab::AlertAction{Lab::ConfirmInstall{}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(c.state, lab());
    // Clearing the alert is the only change allowed, and it matters only in the last case. finish
    // fails if any effect was started.
    store.send(c.action, [&](State& s) { s.alert.reset(); });
    store.finish();
  }
}

// Confirming while the wired keyboard is gone, or while the keyboard is back but only over the
// receiver, closes the alert and keeps the install.
TEST_F(CustomFirmwareInstallFlow, AConfirmationForAKeyboardThatLeftKeepsTheInstall) {
  for (const auto& keyboard : {wiredKeyboard(), wirelessKeyboard()}) {
    State initial = loadedState(keyboard);
    initial.isConnected = keyboard == wirelessKeyboard();  // gone, or back over the receiver
    initial.install = stockInstall();
    initial.alert = Lab::installAlert(stockInstall(), keyboard, false);
    TestStore<Lab> store(initial, lab());
    // Only the alert closes; no flash stub is set, so a write is not started.
    store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmInstall{}}},
               [](State& s) { s.alert.reset(); });
  }
}

// A stock CRC mismatch fails the preparation, and its numbers appear zero-padded to eight hex
// digits, for example 0xAB10 as 0x0000AB10. The install keeps its previous value.
TEST_F(CustomFirmwareInstallFlow, AFailedPreparationKeepsTheInstallAsItWas) {
  State initial = loadedState();
  initial.phase = Phase::preparing();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::InstallPrepared{Error(CustomFirmwareError::stockMismatch(0xAB17, 0xAB10))},
             [](State& s) {
               s.phase = Phase::failed(
                   "该升级包不是定义对应的原厂固件（CRC 0x0000AB10，应为 0x0000AB17）");
             });
  EXPECT_FALSE(store.state().isWorking());
  EXPECT_TRUE(store.state().canRestoreStock()) << "failed is not active";
}

TEST_F(CustomFirmwareInstallFlow, AFailedWriteClearsTheInstallAndReadsTheKeyboardAgain) {
  // flash reports started(10) and then throws, so only one progress action precedes the failed
  // FlashFinished.
  client.flash = [](const orvane::CustomFirmwareInstall&, const KeyboardSummary&,
                    const CustomFirmwareClient::Progress& progress) -> FlashOutcome {
    progress(orvane::FlashProgress::started(10));
    throw OrvaneError::otaFailed(3);
  };
  // The read after the failure returns this status, which DeviceLoaded stores.
  client.deviceFirmware = [](const KeyboardSummary&) { return DeviceFirmwareStatus{0x0117, 5}; };
  TestStore<Lab> store(confirmingRestore(), lab());
  store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmInstall{}}}, [](State& s) {
    s.alert.reset();
    s.phase = Phase::flashing(0, 0, 0);
  });
  store.receive<Lab::FlashProgress>([](State& s) { s.phase = Phase::flashing(0, 10, 0); });
  // The otaFailed status 3 appears in the failure text, and the install is cleared before the
  // keyboard is read again.
  store.receive<Lab::FlashFinished>([](State& s) {
    s.phase = Phase::failed("设备报告升级失败（状态 3）");
    s.install.reset();
  });
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
  store.receive<Lab::DeviceLoaded>([](State& s) {
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 5});
  });
  store.finish();
}

// Confirmed, rebooted and unconfirmed outcomes all wait for the reboot and then verify. None is
// accepted without reading the keyboard back.
TEST_F(CustomFirmwareInstallFlow, EveryOutcomeOfAWriteIsVerified) {
  for (const auto outcome :
       {FlashOutcome::confirmed, FlashOutcome::deviceRebooted, FlashOutcome::unconfirmed}) {
    // The stubs are set inside the loop for this pass's store. The read-back 0xAB17 equals the
    // stock install's CRC, so verification passes.
    client.verify = [](const orvane::CustomFirmwareInstall&, const KeyboardID&) {
      return CustomFirmwareVerification{{0x0117, 0xAB17}, std::nullopt};
    };
    client.variants = [] { return library().variants; };
    client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
    State initial = loadedState();
    initial.install = stockInstall();
    initial.phase = Phase::verifyingImage();
    TestStore<Lab> store(initial, lab());
    store.send(Lab::FlashFinished{outcome}, [](State& s) { s.phase = Phase::waitingForReboot(); });
    store.receive<Lab::VerifyFinished>([](State& s) {
      // A finished stock image is labelled 原厂固件 with the read-back status.
      s.phase = Phase::finished("原厂固件", {0x0117, 0xAB17});
      s.install.reset();
    });
    store.receive<Lab::ReloadLibrary>();
    store.receive<Lab::LibraryLoaded>();
    store.finish();
  }
}

// A finished write with no install set cannot be verified. It fails at once instead of waiting for
// a reboot, and the keyboard is read again.
TEST_F(CustomFirmwareInstallFlow, AWriteThatEndsWithoutAnInstallNeverStaysActive) {
  client.deviceFirmware = [](const KeyboardSummary&) { return DeviceFirmwareStatus{0x0117, 7}; };
  State initial = loadedState();
  initial.phase = Phase::verifyingImage();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::FlashFinished{FlashOutcome::confirmed}, [](State& s) {
    s.phase = Phase::failed("写入已结束，但缺少写入的镜像信息，无法验证；已重新读取键盘固件");
  });
  // The failure must leave nothing working.
  EXPECT_FALSE(store.state().isWorking());
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
  store.receive<Lab::DeviceLoaded>([](State& s) {
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 7});
  });
  store.finish();
}

// A read-back CRC of 9 against the written 0x1111AAAA fails, clears the install, reloads the
// library and rereads the keyboard.
TEST_F(CustomFirmwareInstallFlow, AFailedVerificationReloadsAndRereads) {
  // The library stays blocked until the device result has been received, which shows that the
  // reread does not wait for the reload.
  Gate libraryGate;
  client.variants = [&] {
    libraryGate.wait();
    return library().variants;
  };
  client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
  client.deviceFirmware = [](const KeyboardSummary&) { return DeviceFirmwareStatus{0x0117, 9}; };
  State initial = loadedState();
  initial.install = variantInstall(library().variants[0]);
  initial.phase = Phase::waitingForReboot();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::VerifyFinished{Error(CustomFirmwareError::verificationMismatch(0x1111AAAA, 9))},
             [](State& s) {
               s.phase = Phase::failed(
                   "写入已完成，但验证未通过：键盘读回的固件 CRC 为 0x00000009，与写入的 "
                   "0x1111AAAA 不一致");
               s.install.reset();
             });
  store.receive<Lab::ReloadLibrary>();
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
  store.receive<Lab::DeviceLoaded>([](State& s) {
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 9});
  });
  // Opened only after DeviceLoaded, so LibraryLoaded arrives last.
  libraryGate.open();
  store.receive<Lab::LibraryLoaded>();
  store.finish();
}

// A record that could not be saved still finishes with the read-back status. The storage error
// becomes a note on the finished phase, and the reload still follows.
TEST_F(CustomFirmwareInstallFlow, AFailureToRecordIsShownAsSuchAndNotAsAFailedInstall) {
  client.variants = [] { return library().variants; };
  client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
  State initial = loadedState();
  initial.install = stockInstall();
  initial.phase = Phase::waitingForReboot();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::VerifyFinished{CustomFirmwareVerification{
                 {0x0117, 0xAB17}, OrvaneError::storage("history.json: 磁盘已满")}},
             [](State& s) {
               s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 0xAB17});
               s.phase =
                   Phase::finished("原厂固件", {0x0117, 0xAB17},
                                   "写入记录未能保存：读写本地文件失败：history.json: 磁盘已满");
               s.install.reset();
             });
  store.receive<Lab::ReloadLibrary>();
  store.receive<Lab::LibraryLoaded>();
  store.finish();
}

// While waiting for the reboot, leaving and returning only update isConnected and the summary.
// finish confirms that no read or other effect started.
TEST_F(CustomFirmwareInstallFlow, ConnectionChangesDuringAWriteOnlyUpdateTheConnection) {
  State initial = loadedState();
  initial.install = stockInstall();
  initial.phase = Phase::waitingForReboot();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
  KeyboardSummary back = wiredKeyboard();
  // The returning summary differs in releaseNumber, and it is taken over as it is.
  back.releaseNumber = 0x0118;
  store.send(Lab::KeyboardUpdated{back}, [&](State& s) {
    s.isConnected = true;
    s.keyboard = back;
  });
  store.finish();
}

// Outside a write, that is idle, finished or failed, a keyboard coming back starts a read of its
// firmware.
TEST_F(CustomFirmwareInstallFlow, AKeyboardThatComesBackIsReadAgainOutsideAWrite) {
  client.deviceFirmware = [](const KeyboardSummary&) { return DeviceFirmwareStatus{0x0117, 3}; };
  for (const Phase& phase :
       {Phase::idle(), Phase::finished("原厂固件", {1, 2}), Phase::failed("x")}) {
    State initial = loadedState();
    initial.phase = phase;
    initial.isConnected = false;
    TestStore<Lab> store(initial, lab());
    store.send(Lab::KeyboardUpdated{wiredKeyboard()}, [](State& s) { s.isConnected = true; });
    store.receive<Lab::ReadDevice>(
        [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
    store.receive<Lab::DeviceLoaded>([](State& s) {
      s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 3});
    });
    // A second summary while connected reads nothing.
    store.send(Lab::KeyboardUpdated{wiredKeyboard()});
    // Leaving keeps the last reading.
    store.send(Lab::KeyboardUpdated{std::nullopt}, [](State& s) { s.isConnected = false; });
    // Each phase's store must end with no effect left.
    store.finish();
  }
}

}  // namespace
}  // namespace orvane::testing::customfirmware
