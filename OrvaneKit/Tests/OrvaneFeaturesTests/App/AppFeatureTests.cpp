/*
 * Drives the root feature's reducer through a TestStore. Each test builds a root state, sends an
 * action together with the state change it expects, then receives in order the actions it expects
 * the tray and the shown page to be sent, and calls finish(). The fixture fixes the clock, the
 * current time and the UUIDs, and shown() builds the root as a keyboard list leaves it. The tests
 * cover list updates, selection, busy pages holding the selection, configuration changes arriving
 * from outside, from the editor and from the tray, and the Task action that starts the listeners.
 * Streams and Reply objects let a test decide when asynchronous reads answer.
 */
#include "OrvaneFeatures/App/AppFeature.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/AppTestSupport.hpp"
#include "MenuBar/MenuBarFixtures.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "App/AppFeatureTestStore.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace testing::app;
using S = AF::State;
using Lists = std::vector<KeyboardSummary>;

// Made with unknownKeyboard so they sit outside the catalog; their distinct IDs let tests tell the
// three apart.
const KeyboardSummary kA = unknownKeyboard(0x01100000, "A");
const KeyboardSummary kB = unknownKeyboard(0x01200000, "B");
const KeyboardSummary kC = unknownKeyboard(0x01300000, "C");

// A read that waits until its effect is cancelled.
template <class T>
std::function<T(const KeyboardSummary&)> hangsUntilCancelled() {
  // Never returns a value: the lambda ignores its keyboard, blocks until the running task's stop
  // token fires, then throws CancellationError.
  return [](const KeyboardSummary&) -> T {
    sleepUntil(Deadline::never(), TaskContext::current().stopToken);
    throw CancellationError{};
  };
}

class AppFeatureTest : public FeatureTest {
 protected:
  AppFeatureTest() {
    // The same TestClock also goes into the store options below, so the reducer and the store
    // share one clock.
    dependencies.clock = clock;
    // A fixed instant, so anything stamped with now is equal on every run.
    dependencies.now = [] { return std::chrono::sys_seconds{1'800'000'000s}; };
    // Incrementing UUIDs make generated IDs predictable, so expected states can match them.
    dependencies.uuid = UUIDGenerator::incrementing();
  }

  AF feature() const { return AF(shared()); }
  TestStore<AF>::Options options() const { return {.clock = clock}; }

  // Expected states compare against this value, so it must be built with the same
  // experimentalCustomFirmware setting the reducer reads.
  KF::State page(const KeyboardSummary& keyboard) const {
    return KF::State(keyboard, dependencies.userSettings.experimentalCustomFirmware);
  }

  // The root after `list`: the page of its first keyboard, the tray showing
  // `trayKeyboard` (the list's first unless given).
  S shown(const Lists& list, std::optional<KeyboardID> trayKeyboard = std::nullopt) const {
    // `list` must not be empty, since front() is taken for the page.
    S state(dependencies.userSettings);
    state.keyboards = list;
    state.detail = page(list.front());
    state.menuBar.keyboards = list;
    state.menuBar.selectedID = trayKeyboard;
    // The label is computed last, from the keyboards and selection set just above, so it matches
    // those fields.
    state.menuBar.label = state.menuBar.computeLabel();
    return state;
  }

  // The tray takes `list` (only that), and reads its newly selected keyboard
  // when `reselects`: outside the catalog that read ends at once.
  void expectTrayTakes(TestStore<AF>& store, const Lists& list, bool reselects,
                       SourceLocation location = SourceLocation::current()) const {
    // The caller's location is passed on, so a failed match points at the test line and not at
    // this helper.
    receiveTray<MenuBarFeature::KeyboardsUpdated>(
        store, [&](const MenuBarFeature::KeyboardsUpdated& a) { return a.keyboards == list; },
        location);
    // A null matcher accepts any Refresh.
    if (reselects) receiveTray<MenuBarFeature::Refresh>(store, nullptr, location);
  }

  // Each test gets its own clock, shared by the dependencies and the store.
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
};

// MARK: Keyboard lists

TEST_F(AppFeatureTest, TheFirstListShowsItsFirstKeyboardAndTellsTheNewPageNothing) {
  // Bare root state with no list and no page.
  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // An empty list shows nothing; the tray still gets it.
  store.send(AF::KeyboardsUpdated{{}});
  // The empty list is sent with no expected change, and no tray reselect follows.
  expectTrayTakes(store, {}, false);

  // The first list that is not empty builds a fresh page for kA, and nothing is expected to reach
  // that new page.
  store.send(AF::KeyboardsUpdated{{kA, kB}}, [&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, kB}, true);
  store.finish();
  EXPECT_EQ(store.state().selection(), kA.id);
}

TEST_F(AppFeatureTest, ADuplicateIdentifierKeepsItsFirstSummaryForThePageAndTheTrayGetsTheList) {
  KeyboardSummary second = kA;
  second.product = "A again";
  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // The later summary under kA's ID is dropped from the root's keyboards, while the tray gets the
  // raw list.
  store.send(AF::KeyboardsUpdated{{kA, second, kB}}, [&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, second, kB}, true);

  // Shown already: the page is told of the first summary under its ID.
  store.send(AF::KeyboardsUpdated{{second, kA}}, [&](S& s) { s.keyboards = {second}; });
  expectTrayTakes(store, {second, kA}, false);
  // The page is told of `second`, the first summary under its ID in the new list.
  receivePage<KF::KeyboardUpdated>(
      store, [&](const KF::KeyboardUpdated& a) { return a.keyboard == second; });
  expectSectionsUpdated(store, second);
  store.finish();
  EXPECT_EQ(store.state().detail->keyboard.product, "A again");
}

TEST_F(AppFeatureTest, AKeyboardThatVanishesStaysShownDisconnectedWhileOthersRemain) {
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // The page survives kA leaving the list; only the keyboards change.
  store.send(AF::KeyboardsUpdated{{kB, kC}}, [&](S& s) { s.keyboards = {kB, kC}; });
  expectTrayTakes(store, {kB, kC}, true);
  // The shown page is told its keyboard is gone with an empty optional.
  receivePage<KF::KeyboardUpdated>(
      store, [](const KF::KeyboardUpdated& a) { return !a.keyboard.has_value(); });
  expectSectionsUpdated(store, std::nullopt);
  store.finish();
  EXPECT_EQ(store.state().selection(), kA.id);
  EXPECT_FALSE(store.state().detail->isConnected);
  // The disconnected page keeps kA's last summary.
  EXPECT_EQ(store.state().detail->keyboard, kA);

  // Even an empty list keeps the page: only the user moves it.
  TestStore<AF> emptied(shown({kA}), feature(), options());
  // An empty list clears the keyboards but keeps `detail`.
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
  // Two rounds show that a repeated identical list reaches the page every time.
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
  // Every case keeps the ID; none has a differing vendor interface on both sides, so each case
  // expects one update and no gone step.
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
    store.send(AF::KeyboardsUpdated{{c.after, kB}}, [&](S& s) { s.keyboards = {c.after, kB}; });
    expectTrayTakes(store, {c.after, kB}, false);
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
  // The hanging reads keep the sections loading until the page is cancelled.
  dependencies.keyboardClient.firmwareStatus = hangsUntilCancelled<DeviceFirmwareStatus>();
  dependencies.configurationClient.configuration = hangsUntilCancelled<KeyboardConfiguration>();
  dependencies.firmwareClient.latestRelease =
      [](const KeyboardModel&) -> std::optional<FirmwareRelease> {
    sleepUntil(Deadline::never(), TaskContext::current().stopToken);
    return std::nullopt;
  };
  const KeyboardSummary before = catalogKeyboard(0x01100000, 2, "Before");
  // Both summaries have a vendor interface and the two differ, which is what triggers the
  // gone-then-back pair.
  const KeyboardSummary after = catalogKeyboard(0x01100000, 7, "After");
  TestStore<AF> store(shown({before, kB}, kB.id), feature(), options());

  store.send(AF::KeyboardsUpdated{{after, kB}}, [&](S& s) { s.keyboards = {after, kB}; });
  expectTrayTakes(store, {after, kB}, false);
  // First the page is told its keyboard is gone.
  receivePage<KF::KeyboardUpdated>(
      store, [](const KF::KeyboardUpdated& a) { return !a.keyboard.has_value(); });
  expectSectionsUpdated(store, std::nullopt);
  // Then it is told the keyboard is back, with the new summary.
  receivePage<KF::KeyboardUpdated>(
      store, [&](const KF::KeyboardUpdated& a) { return a.keyboard == after; });
  // Back: each section takes the new summary and starts reading again.
  expectSectionsUpdated(store, after, true);
  EXPECT_TRUE(store.state().detail->isConnected);
  EXPECT_EQ(store.state().detail->keyboard, after);
  // The vendor read hangs, so that section is still loading.
  EXPECT_TRUE(store.state().detail->info.vendor.isLoading());

  // Dropping the page ends its reads.
  store.send(AF::SelectKeyboard{std::nullopt}, [](S& s) { s.detail = std::nullopt; });
  // finish() ends only because dropping the page cancelled the hanging reads.
  store.finish();
}

// MARK: Selection

TEST_F(AppFeatureTest, PickingAKeyboardBuildsItsPageAndPickingNoneOrAnUnlistedOneDropsIt) {
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // The shown keyboard again: the very same page, section and all.
  store.send(
      AF::Detail{BindingAction<KF::State>::set(&KF::State::section, KeyboardSection::keyTest)},
      [](S& s) { s.detail->section = KeyboardSection::keyTest; });
  // instance() tells a kept page apart from an equal rebuilt one.
  const std::uint64_t instance = store.state().detail.instance();
  // Picking the shown keyboard again changes nothing, so the keyTest section stays.
  store.send(AF::SelectKeyboard{kA.id});
  EXPECT_EQ(store.state().detail.instance(), instance);

  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  EXPECT_NE(store.state().detail.instance(), instance);
  // kC is unlisted, so picking it drops the page.
  store.send(AF::SelectKeyboard{kC.id}, [](S& s) { s.detail = std::nullopt; });
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  store.send(AF::SelectKeyboard{std::nullopt}, [](S& s) { s.detail = std::nullopt; });
  // Nothing shown and none picked: nothing.
  store.send(AF::SelectKeyboard{std::nullopt});

  // The next list that is not empty shows its first keyboard again.
  store.send(AF::KeyboardsUpdated{{kB, kA}}, [&](S& s) {
    // kB leads the new list, so its page is built.
    s.keyboards = {kB, kA};
    s.detail = page(kB);
  });
  // The tray keeps its own choice.
  expectTrayTakes(store, {kB, kA}, false);
  store.finish();
}

TEST_F(AppFeatureTest, ABusyPageHoldsTheSelectionUntilItsWriteEnds) {
  struct Case {
    std::string what;
    // Puts the page into one busy phase before the store is created.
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
    // A listed keyboard, none, and an unlisted one are each picked with no expected change.
    store.send(AF::SelectKeyboard{kB.id});
    store.send(AF::SelectKeyboard{std::nullopt});
    store.send(AF::SelectKeyboard{kC.id});
    // The same page value remains, so no pick got through.
    EXPECT_EQ(store.state().detail.instance(), instance);
    store.finish();
  }

  // Once the write has ended the choice goes through.
  S ended = shown({kA, kB});
  // A failed phase counts as ended, so the next pick is honoured.
  ended.detail->firmware.phase = FirmwareFeature::Phase::failed("写入失败");
  TestStore<AF> store(ended, feature(), options());
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  store.finish();
}

TEST_F(AppFeatureTest, ReplacingThePageEndsItsEffectsSoThatTheOldPageSendsNothing) {
  // The editor's read is held until the page has been replaced, then
  // answers: its answer must not reach anything.
  const KeyboardSummary shownKeyboard = catalogKeyboard(0x01100000);
  // `started` marks that the read has begun; `answer` releases it later.
  Reply<void> started;
  Reply<void> answer;
  std::atomic<int> reads{0};
  dependencies.configurationClient.configuration = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, shownKeyboard.id);
    ++reads;
    started.succeed();
    // Blocks for up to 5 seconds until the test releases it after the swap.
    EXPECT_TRUE(answer.waitUntil(Deadline::after(5s)));
    return menubartest::configuration(2);
  };
  const KF::Action refresh = KF::Configuration{ConfigurationFeature::Refresh{}};
  TestStore<AF> store(shown({shownKeyboard, kB}), feature(), options());
  store.send(AF::Detail{refresh}, [&](S& s) { pageTakes(*s.detail, refresh); });
  // Waits until the read is in flight, so the swap below happens while it is still running.
  ASSERT_TRUE(started.waitUntil(Deadline::after(5s)));

  // Replacing the page is expected to cancel the old page's read.
  store.send(AF::SelectKeyboard{kB.id}, [&](S& s) { s.detail = page(kB); });
  answer.succeed();
  // finish() waits for the read's end: nothing it sent may arrive.
  store.finish();
  EXPECT_EQ(reads.load(), 1);
  // The new page's configuration is still idle, so the old read's result never landed.
  EXPECT_TRUE(store.state().detail->configuration.configuration.isIdle());
}

// MARK: Configuration changes

TEST_F(AppFeatureTest, AnOutsideChangeReachesTheTrayAlwaysAndTheShownKeyboardsEditorAndOverview) {
  const ConfigurationChange change = profileChange(3);
  struct Case {
    std::string what;
    std::optional<KeyboardSummary> shownKeyboard;
    KeyboardID changed;
  };
  // Covers the shown keyboard changing, a different keyboard changing, and no page at all.
  const std::vector<Case> cases{
      {"the shown keyboard", kA, kA.id},
      {"another keyboard", kA, kB.id},
      {"nothing shown", std::nullopt, kA.id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S state = shown({kA, kB});
    // Drops the page to cover the case where nothing is shown.
    if (!c.shownKeyboard) state.detail = std::nullopt;
    TestStore<AF> store(state, feature(), options());
    // Sent with no expected change to the root state.
    store.send(AF::ExternalConfigurationChanged{{c.changed, change}});
    // The tray is told in every case, with the changed keyboard's ID.
    receiveTray<MenuBarFeature::ConfigurationSynchronized>(
        store, [&](const MenuBarFeature::ConfigurationSynchronized& a) {
          return a.keyboard == c.changed && a.change == change;
        });
    // Only when the changed ID is the shown one do the editor and then the overview get the
    // change, in that order; the other two cases stop after the tray.
    if (c.shownKeyboard && c.shownKeyboard->id == c.changed) {
      const auto carries = [&](const auto& a) { return a.change == change; };
      receivePage<KF::Configuration>(
          store,
          carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>(carries));
      receivePage<KF::Info>(
          store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(carries));
    }
    store.finish();
  }
}

TEST_F(AppFeatureTest, TheEditorsChangeGoesToTheTrayAndTheOverviewNeverBackToTheEditor) {
  const ConfigurationChange change = profileChange(4);
  // The tray shows another keyboard: it is told all the same, with the
  // editor's keyboard named.
  TestStore<AF> store(shown({kA, kB}, kB.id), feature(), options());
  // The editor reports its own change for kA through its delegate.
  store.send(AF::Detail{KF::Configuration{
      ConfigurationFeature::Delegate{ConfigurationFeature::ConfigurationChanged{kA.id, change}}}});
  // The tray is told even though it shows kB, because the message names kA.
  receiveTray<MenuBarFeature::ConfigurationSynchronized>(
      store, [&](const MenuBarFeature::ConfigurationSynchronized& a) {
        return a.keyboard == kA.id && a.change == change;
      });
  // Only the overview is updated; no Configuration action goes back to the editor that made the
  // change.
  receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(
                                   [&](const auto& a) { return a.change == change; }));
  store.finish();
}

TEST_F(AppFeatureTest, TheTraysChangeGoesToTheShownKeyboardsEditorAndOverviewOnly) {
  const ConfigurationChange change = profileChange(1);
  const auto trayChanged = [&](const KeyboardID& id) {
    return AF::MenuBar{MenuBarFeature::Delegate{MenuBarFeature::ConfigurationChanged{id, change}}};
  };
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // kB is not shown, so nothing is expected to follow this.
  store.send(trayChanged(kB.id));
  // kA is shown, so its editor and then its overview get the change; the tray is not told of its
  // own change.
  store.send(trayChanged(kA.id));
  const auto carries = [&](const auto& a) { return a.change == change; };
  receivePage<KF::Configuration>(
      store, carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>(carries));
  receivePage<KF::Info>(store,
                        carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(carries));
  store.finish();

  S nothingShown = shown({kA});
  nothingShown.detail = std::nullopt;
  TestStore<AF> without(nothingShown, feature(), options());
  // With no page, a change from the tray reaches nothing.
  without.send(trayChanged(kA.id));
  without.finish();
}

// MARK: Start

TEST_F(AppFeatureTest, TheFirstTaskStartsBothListenersAndTheTrayOnceAndASecondStartsNothing) {
  // Unbounded buffering keeps every yielded value until the listener reads it.
  auto [lists, listsIn] = AsyncStream<Lists>::make(BufferingPolicy::unbounded());
  auto [changes, changesIn] =
      AsyncStream<ExternalConfigurationChange>::make(BufferingPolicy::unbounded());
  // The streams sit behind shared pointers so the copyable dependency closures can hand them out
  // by move.
  auto listStream = std::make_shared<AsyncStream<Lists>>(std::move(lists));
  auto changeStream =
      std::make_shared<AsyncStream<ExternalConfigurationChange>>(std::move(changes));
  // Count how many times each dependency is subscribed.
  auto listSubscriptions = std::make_shared<std::atomic<int>>(0);
  auto changeSubscriptions = std::make_shared<std::atomic<int>>(0);
  dependencies.keyboardClient.updates = [listStream, listSubscriptions] {
    ++*listSubscriptions;
    return std::move(*listStream);
  };
  dependencies.configurationChangeClient.changes = [changeStream, changeSubscriptions] {
    ++*changeSubscriptions;
    return std::move(*changeStream);
  };

  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // The first Task sets hasStarted and returns a running handle.
  const TaskHandle started = store.send(AF::Task{}, [](S& s) { s.hasStarted = true; });
  // The tray's own Task is started alongside.
  receiveTray<MenuBarFeature::Task>(store);
  // The main window's Task.
  const TaskHandle again = store.send(AF::Task{});
  // The second Task expects no state change, and its handle is not running because nothing was
  // started.
  EXPECT_FALSE(again.isRunning());

  // The yielded list comes back through the listener as KeyboardsUpdated.
  listsIn.yield({kA, kB});
  store.receive<AF::KeyboardsUpdated>([&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, kB}, true);

  const ExternalConfigurationChange change{kA.id, profileChange(2)};
  // The change comes back as ExternalConfigurationChanged, then goes to the tray and, since kA is
  // shown, to its editor and overview.
  changesIn.yield(change);
  store.receive<AF::ExternalConfigurationChanged>(
      [&](const AF::ExternalConfigurationChanged& a) { return a.change == change; });
  receiveTray<MenuBarFeature::ConfigurationSynchronized>(store);
  receivePage<KF::Configuration>(
      store, carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>());
  receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>());

  // Each listener subscribed exactly once, even though Task was sent twice.
  EXPECT_EQ(listSubscriptions->load(), 1);
  EXPECT_EQ(changeSubscriptions->load(), 1);
  // The listeners and the tray's poll run until the store's work is ended.
  EXPECT_TRUE(started.isRunning());
  // Cancelled before finish() because the listeners and the poll would otherwise keep running.
  started.cancel();
  store.finish();
}

TEST_F(AppFeatureTest, AListenerWhoseStreamEndsStopsAndTheRootKeepsItsState) {
  auto [lists, listsIn] = AsyncStream<Lists>::make(BufferingPolicy::unbounded());
  auto listStream = std::make_shared<AsyncStream<Lists>>(std::move(lists));
  dependencies.keyboardClient.updates = [listStream] { return std::move(*listStream); };
  // The change stream is already finished when handed out, so its listener ends at once.
  dependencies.configurationChangeClient.changes = [] {
    auto [ended, in] = AsyncStream<ExternalConfigurationChange>::make(BufferingPolicy::unbounded());
    in.finish();
    return std::move(ended);
  };
  listsIn.yield({kA});
  // The list is buffered before the stream is finished, so the listener still reads it after the
  // store starts.
  listsIn.finish();

  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  const TaskHandle started = store.send(AF::Task{}, [](S& s) { s.hasStarted = true; });
  receiveTray<MenuBarFeature::Task>(store);
  // The single buffered list arrives and builds kA's page.
  store.receive<AF::KeyboardsUpdated>([&](S& s) {
    s.keyboards = {kA};
    s.detail = page(kA);
  });
  // The list listener has also ended, since its stream was finished.
  expectTrayTakes(store, {kA}, true);
  // Only the tray's poll is left.
  started.cancel();
  store.finish();
  // The state built from the last list stays after both streams have ended.
  EXPECT_EQ(store.state().selection(), kA.id);
}

}  // namespace
}  // namespace orvane
