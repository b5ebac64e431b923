// The root's keyboard lists and the page of the shown keyboard.

#include <gtest/gtest.h>

#include <atomic>

#include "App/AppFeatureFixture.hpp"
#include "MenuBar/MenuBarFixtures.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"

namespace orvane::testing::app {
namespace {

using namespace std::chrono_literals;

// MARK: Keyboard lists

TEST_F(AppFeatureTest, TheFirstListShowsItsFirstKeyboardAndTellsTheNewPageNothing) {
  // Starts from the bare root state built from user settings alone, so there is no list and no
  // page yet.
  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // An empty list shows nothing; the tray still gets it.
  store.send(AF::KeyboardsUpdated{{}});
  // The empty list is sent with no expected state change, and the tray is not expected to reselect
  // because there is nothing it could select.
  expectTrayTakes(store, {}, false);

  // The first list that is not empty fills the keyboards and builds a fresh page for its first
  // entry, kA; no KeyboardUpdated is expected for that new page.
  store.send(AF::KeyboardsUpdated{{kA, kB}}, [&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, kB}, true);
  store.finish();
  // selection() reports the ID of the shown page, here kA from the list's first entry.
  EXPECT_EQ(store.state().selection(), kA.id);
}

TEST_F(AppFeatureTest, ADuplicateIdentifierKeepsItsFirstSummaryForThePageAndTheTrayGetsTheList) {
  // A copy of kA keeps kA's ID and differs only in its product name, so the list holds two
  // summaries under one ID.
  KeyboardSummary second = kA;
  second.product = "A again";
  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // The root's keyboards drop the later summary with a repeated ID, so {kA, second, kB} becomes
  // {kA, kB}, while the tray below is given the raw three-entry list.
  store.send(AF::KeyboardsUpdated{{kA, second, kB}}, [&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, second, kB}, true);

  // Shown already: the page is told of the first summary under its ID.
  store.send(AF::KeyboardsUpdated{{second, kA}}, [&](S& s) { s.keyboards = {second}; });
  // The tray gets the raw {second, kA}, but the root keeps only {second} because both entries
  // share one ID.
  expectTrayTakes(store, {second, kA}, false);
  // The page is told of `second`, the first summary under the shown ID in this list, and not of
  // kA, which comes later.
  receivePage<KF::KeyboardUpdated>(
      store, [&](const KF::KeyboardUpdated& a) { return a.keyboard == second; });
  expectSectionsUpdated(store, second);
  store.finish();
  // The page's own summary now carries the product name of the first entry under its ID.
  EXPECT_EQ(store.state().detail->keyboard.product, "A again");
}

TEST_F(AppFeatureTest, AKeyboardThatVanishesStaysShownDisconnectedWhileOthersRemain) {
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // kA leaves the list but the page is kept, so the only expected change is to the keyboards.
  store.send(AF::KeyboardsUpdated{{kB, kC}}, [&](S& s) { s.keyboards = {kB, kC}; });
  expectTrayTakes(store, {kB, kC}, true);
  // The page still shows kA and is told its keyboard is gone through an empty optional.
  receivePage<KF::KeyboardUpdated>(
      store, [](const KF::KeyboardUpdated& a) { return !a.keyboard.has_value(); });
  expectSectionsUpdated(store, std::nullopt);
  store.finish();
  EXPECT_EQ(store.state().selection(), kA.id);
  EXPECT_FALSE(store.state().detail->isConnected);
  // The disconnected page keeps the last summary it had, so kA's details stay on screen.
  EXPECT_EQ(store.state().detail->keyboard, kA);

  // Even an empty list keeps the page: only the user moves it.
  TestStore<AF> emptied(shown({kA}), feature(), options());
  // Clearing the list leaves `detail` untouched, so the page keeps showing kA.
  emptied.send(AF::KeyboardsUpdated{{}}, [](S& s) { s.keyboards.clear(); });
  expectTrayTakes(emptied, {}, true);
  receivePage<KF::KeyboardUpdated>(
      emptied, [](const KF::KeyboardUpdated& a) { return !a.keyboard.has_value(); });
  expectSectionsUpdated(emptied, std::nullopt);
  emptied.finish();
  EXPECT_EQ(emptied.state().selection(), kA.id);
}

TEST_F(AppFeatureTest, TheShownKeyboardIsToldOfEveryListEvenAnIdenticalOne) {
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // Two rounds show that a repeated identical list still reaches the page each time; each send
  // expects no root state change.
  for (int round = 0; round < 2; ++round) {
    store.send(AF::KeyboardsUpdated{{kA, kB}});
    expectTrayTakes(store, {kA, kB}, false);
    receivePage<KF::KeyboardUpdated>(store,
                                     [](const KF::KeyboardUpdated& a) { return a.keyboard == kA; });
    expectSectionsUpdated(store, kA);
  }
  store.finish();
}

TEST_F(AppFeatureTest,
       OnlyOtherVendorInterfacesOnBothSummariesMakeThePageSeeItsKeyboardGoAndReturn) {
  struct Case {
    std::string what;
    KeyboardSummary before;
    KeyboardSummary after;
  };
  // In each case the ID stays the same; the labels name how the vendor interface differs between
  // before and after, and none has a vendor interface on both sides that differs.
  const std::vector<Case> oneUpdate{
      {"same vendor interface, other name", catalogKeyboard(0x01100000, 2, "Old"),
       catalogKeyboard(0x01100000, 2, "New")},
      {"vendor interface gone", catalogKeyboard(0x01100000, 2), catalogKeyboard(0x01100000, {})},
      {"vendor interface new", catalogKeyboard(0x01100000, {}), catalogKeyboard(0x01100000, 3)},
      {"outside the catalog", unknownKeyboard(0x01100000, "Old"),
       unknownKeyboard(0x01100000, "New")},
  };
  for (const Case& c : oneUpdate) {
    SCOPED_TRACE(c.what);
    // The tray shows another keyboard, untouched by the list.
    TestStore<AF> store(shown({c.before, kB}, kB.id), feature(), options());
    // The tray is on kB, which stays listed, so it is not expected to reselect.
    store.send(AF::KeyboardsUpdated{{c.after, kB}}, [&](S& s) { s.keyboards = {c.after, kB}; });
    expectTrayTakes(store, {c.after, kB}, false);
    // A single KeyboardUpdated carrying the new summary is expected, with no gone step before it.
    receivePage<KF::KeyboardUpdated>(
        store, [&](const KF::KeyboardUpdated& a) { return a.keyboard == c.after; });
    expectSectionsUpdated(store, c.after);
    store.finish();
  }
}

TEST_F(AppFeatureTest, AKeyboardEnumeratedAgainWithOtherVendorInterfacesIsToldGoneThenBack) {
  // The sections read the returning keyboard; those reads wait here until
  // the page goes.
  dependencies.keyboardClient.vendorSnapshot = hangsUntilCancelled<VendorSnapshot>();
  // Each hanging read keeps its section loading, so the store cannot reach idle until the page is
  // cancelled.
  dependencies.keyboardClient.firmwareStatus = hangsUntilCancelled<DeviceFirmwareStatus>();
  dependencies.configurationClient.configuration = hangsUntilCancelled<KeyboardConfiguration>();
  // This read takes a model rather than a summary, so it is written out by hand; after
  // cancellation it returns an empty optional instead of throwing.
  dependencies.firmwareClient.latestRelease =
      [](const KeyboardModel&) -> std::optional<FirmwareRelease> {
    sleepUntil(Deadline::never(), TaskContext::current().stopToken);
    return std::nullopt;
  };
  const KeyboardSummary before = catalogKeyboard(0x01100000, 2, "Before");
  // Same ID as `before`, but both summaries carry a vendor interface and the two differ, which is
  // the case that makes the page see its keyboard go and then return.
  const KeyboardSummary after = catalogKeyboard(0x01100000, 7, "After");
  TestStore<AF> store(shown({before, kB}, kB.id), feature(), options());

  store.send(AF::KeyboardsUpdated{{after, kB}}, [&](S& s) { s.keyboards = {after, kB}; });
  expectTrayTakes(store, {after, kB}, false);
  // First comes the gone step with an empty optional.
  receivePage<KF::KeyboardUpdated>(
      store, [](const KF::KeyboardUpdated& a) { return !a.keyboard.has_value(); });
  expectSectionsUpdated(store, std::nullopt);
  // Then the return step carries the new summary.
  receivePage<KF::KeyboardUpdated>(
      store, [&](const KF::KeyboardUpdated& a) { return a.keyboard == after; });
  // Back: each section takes the new summary and starts reading again.
  expectSectionsUpdated(store, after, true);
  EXPECT_TRUE(store.state().detail->isConnected);
  EXPECT_EQ(store.state().detail->keyboard, after);
  // The vendor read hangs, so that section is still loading after the return.
  EXPECT_TRUE(store.state().detail->info.vendor.isLoading());

  // Dropping the page ends its reads.
  store.send(AF::SelectKeyboard{std::nullopt}, [](S& s) { s.detail = std::nullopt; });
  // finish() can only end because dropping the page cancelled the hanging reads.
  store.finish();
}

// MARK: Selection

TEST_F(AppFeatureTest, PickingAKeyboardBuildsItsPageAndPickingNoneOrAnUnlistedOneDropsIt) {
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // The shown keyboard again: the very same page, section and all.
  store.send(
      AF::Detail{BindingAction<KF::State>::set(&KF::State::section, KeyboardSection::keyTest)},
      [](S& s) { s.detail->section = KeyboardSection::keyTest; });
  // instance() identifies the page value, so the checks below tell a kept page apart from an equal
  // one that was rebuilt.
  const std::uint64_t instance = store.state().detail.instance();
  // Picking the keyboard already shown expects no state change and keeps the page, including its
  // keyTest section.
  store.send(AF::SelectKeyboard{kA.id});
  EXPECT_EQ(store.state().detail.instance(), instance);

  // Another listed keyboard gets a fresh page, so the section falls back to the page's default.
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  EXPECT_NE(store.state().detail.instance(), instance);
  // kC is not in the list, so picking it drops the page instead of building one.
  store.send(AF::SelectKeyboard{kC.id}, [](S& s) { s.detail = std::nullopt; });
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  store.send(AF::SelectKeyboard{std::nullopt}, [](S& s) { s.detail = std::nullopt; });
  // Nothing shown and none picked: nothing.
  store.send(AF::SelectKeyboard{std::nullopt});

  // The next list that is not empty shows its first keyboard again.
  store.send(AF::KeyboardsUpdated{{kB, kA}}, [&](S& s) {
    // kB is first in this list, so its page is built.
    s.keyboards = {kB, kA};
    s.detail = page(kB);
  });
  // The tray keeps its own choice.
  expectTrayTakes(store, {kB, kA}, false);
  // finish() here also checks that the tray reselection expected as false was indeed absent.
  store.finish();
}

TEST_F(AppFeatureTest, ABusyPageHoldsTheSelectionUntilItsWriteEnds) {
  struct Case {
    std::string what;
    // Each case puts the page into one busy phase before the store is built.
    std::function<void(KF::State&)> busy;
  };
  const std::vector<Case> cases{
      {"official flash",
       [](KF::State& s) { s.firmware.phase = FirmwareFeature::Phase::flashing(1, 9, 11); }},
      {"rebooting after a flash",
       [](KF::State& s) {
         s.firmware.phase = FirmwareFeature::Phase::waitingForReboot(FlashOutcome::unconfirmed);
       }},
      {"custom image prepared",
       [](KF::State& s) { s.customFirmware.phase = CustomFirmwareFeature::Phase::preparing(); }},
      {"profile activation", [](KF::State& s) { s.configuration.activatingProfile = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S state = shown({kA, kB});
    c.busy(*state.detail);
    TestStore<AF> store(state, feature(), options());
    const std::uint64_t instance = store.state().detail.instance();
    // Three picks are tried: a listed keyboard, none, and an unlisted one; each is sent with no
    // expected state change.
    store.send(AF::SelectKeyboard{kB.id});
    store.send(AF::SelectKeyboard{std::nullopt});
    store.send(AF::SelectKeyboard{kC.id});
    // The page value is unchanged, so none of the three picks replaced or dropped it.
    EXPECT_EQ(store.state().detail.instance(), instance);
    store.finish();
  }

  // Once the write has ended the choice goes through.
  S ended = shown({kA, kB});
  // A failed phase counts as ended, so the pick below goes through.
  ended.detail->firmware.phase = FirmwareFeature::Phase::failed("写入失败");
  TestStore<AF> store(ended, feature(), options());
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  store.finish();
}

TEST_F(AppFeatureTest, ReplacingThePageEndsItsEffectsSoThatTheOldPageSendsNothing) {
  // The editor's read is held until the page has been replaced, then
  // answers: its answer must not reach anything.
  const KeyboardSummary shownKeyboard = catalogKeyboard(0x01100000);
  // `started` signals that the read has begun, and `answer` holds the read until the page has been
  // replaced.
  Reply<void> started;
  Reply<void> answer;
  // Counts reads so the test can show the old page issued exactly one.
  std::atomic<int> reads{0};
  dependencies.configurationClient.configuration = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, shownKeyboard.id);
    ++reads;
    started.succeed();
    // Blocks for up to 5 seconds; the test releases it only after the page is swapped.
    EXPECT_TRUE(answer.waitUntil(Deadline::after(5s)));
    return menubartest::configuration(2);
  };
  const KF::Action refresh = KF::Configuration{ConfigurationFeature::Refresh{}};
  TestStore<AF> store(shown({shownKeyboard, kB}), feature(), options());
  store.send(AF::Detail{refresh}, [&](S& s) { pageTakes(*s.detail, refresh); });
  // Waits until the read is in flight, so the page is replaced while that read is still running.
  ASSERT_TRUE(started.waitUntil(Deadline::after(5s)));

  // Replacing the page while the read is blocked is expected to cancel the old page's effects.
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  // The read is released only now, after the old page has been replaced.
  answer.succeed();
  // finish() waits for the read's end: nothing it sent may arrive.
  store.finish();
  EXPECT_EQ(reads.load(), 1);
  // The new page's configuration was never touched, so nothing the old read returned arrived.
  EXPECT_TRUE(store.state().detail->configuration.configuration.isIdle());
}

}  // namespace
}  // namespace orvane::testing::app
