/*
 * Tests drive MenuBarFeature through a TestStore. Each test sends an action with the expected
 * state change as a closure, receives the actions its effects produce in order, and finishes with
 * nothing left over. The fixture supplies a test clock, a fixed now and incrementing UUIDs, and
 * each test replaces the keyboard, configuration or preset client to script reads and writes.
 * Helpers rebuild states as the reducer leaves them, and an event log checks the diagnostics. The
 * groups cover the tray label, polling and reads, the keyboard list and selection, queued quick
 * changes with their sequence and revision bookkeeping, and the presentations.
 */
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "DeviceInfo/DeviceInfoTestData.hpp"
#include "MenuBar/MenuBarFixtures.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "MenuBar/MenuBarFeatureTestStore.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace menubartest;
using F = MenuBarFeature;
using S = F::State;

// The fixed time that dependencies.now returns. Every read taken in sets lastUpdated to it, while
// shown() puts lastUpdated a minute earlier so that a reload visibly moves it.
const std::chrono::sys_seconds kNow{std::chrono::seconds{1'800'000'000}};

// The state as the feature keeps it: the label always computed.
S labelled(S state) {
  // A hand-built state must carry the label the reducer would have stored, or it would not match
  // the states the store produces.
  state.label = state.computeLabel();
  return state;
}

// The snapshot reset, as the reducer performs it.
void reset(S& s, std::uint64_t revision) {
  // Mirrors the reducer's reset: the revision jumps to the given value, and the snapshot, its
  // owner, pending changes, error and update time are cleared. Keyboards, selection and queued
  // requests are left for the caller to set.
  s.snapshotRevision = revision;
  s.snapshot = Loadable<VendorSnapshot>::idle();
  s.snapshotID.reset();
  s.pendingConfiguration.clear();
  s.errorMessage.reset();
  s.lastUpdated.reset();
}

// The read a reset sends for `keyboard`: loading, then `read` taken in and
// the tray showing `label`.
void expectFirstRead(TestStore<F>& store, const KeyboardSummary& keyboard,
                     const VendorSnapshot& read, const F::Label& label,
                     SourceLocation location = SourceLocation::current()) {
  // After a reset nothing is on screen, so the Refresh shows loading; a refresh over shown values
  // leaves them in place instead.
  store.receive<F::Refresh>([](S& s) { s.snapshot = Loadable<VendorSnapshot>::loading(); },
                            location);
  // The loaded read names its keyboard as owner; the label is passed in because the battery text
  // depends on the read.
  store.receive<F::SnapshotLoaded>(
      [&](S& s) {
        s.snapshot = Loadable<VendorSnapshot>::loaded(read);
        s.snapshotID = keyboard.id;
        s.lastUpdated = kNow;
        s.label = label;
      },
      location);
}

// `keyboards` connected, the first selected and loaded with `read`.
S shown(std::vector<KeyboardSummary> keyboards, VendorSnapshot read, std::uint64_t revision = 4) {
  // selectedID stays unset, so the first keyboard is the one shown; revision 4 is what most tests
  // then expect the next reset or change to move to 5.
  S state;
  state.keyboards = std::move(keyboards);
  state.snapshot = Loadable<VendorSnapshot>::loaded(std::move(read));
  state.snapshotID = state.keyboards.front().id;
  state.snapshotRevision = revision;
  state.lastUpdated = kNow - 60s;
  return labelled(std::move(state));
}

using testing::deviceinfo::EventLog;

// (operation, outcome) of the result events recorded, each under the
// menu-bar origin.
std::vector<std::pair<DiagnosticOperation, DiagnosticOutcome>> resultEvents(EventLog& log) {
  // Completion events without an outcome are skipped, and every matching event is also checked for
  // the menu-bar origin, so a wrong origin fails the calling test.
  std::vector<std::pair<DiagnosticOperation, DiagnosticOutcome>> found;
  for (const auto& event : log.events()) {
    if ((event.operation == DiagnosticOperation::resultApplied ||
         event.operation == DiagnosticOperation::resultIgnored) &&
        event.outcome) {
      found.emplace_back(event.operation, *event.outcome);
      EXPECT_EQ(event.context.origin, DiagnosticOrigin::menuBar);
    }
  }
  return found;
}

// The origins of the read spans begun.
std::vector<DiagnosticOrigin> refreshOrigins(EventLog& log) {
  std::vector<DiagnosticOrigin> found;
  for (const auto& event : log.events()) {
    // A read's begin event has no outcome and its end event has one, so this counts each read
    // once.
    if (event.operation == DiagnosticOperation::refresh && !event.outcome) {
      found.push_back(event.context.origin);
    }
  }
  return found;
}

class MenuBarFeatureTest : public ::testing::Test {
 protected:
  MenuBarFeatureTest() {
    // The store options pass this same clock, so the poll timer and the feature's effects both run
    // on test time.
    dependencies.clock = clock;
    dependencies.now = [] { return kNow; };
    // Incrementing IDs let the first request the feature creates be expected as uuid(0), the next
    // as uuid(1), and so on.
    dependencies.uuid = UUIDGenerator::incrementing();
  }

  // The dependencies are copied here, so a test must set its clients before it builds a store; a
  // later change only reaches stores built afterwards.
  F feature() const { return F(std::make_shared<const Dependencies>(dependencies)); }
  TestStore<F>::Options options() const { return {.clock = clock}; }

  testing::FailOnIssues failOnIssues;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  Dependencies dependencies;
};

// Two keyboards of different models: without a read, kTarok75 shows the dash and kBoard8Rgb the
// wired text, as the label cases show.
const KeyboardSummary kWireless = keyboard(kTarok75, 0x01100000);
const KeyboardSummary kWired = keyboard(kBoard8Rgb, 0x01200000);

// MARK: Label

TEST(MenuBarLabel, FollowsTheSelectedKeyboardAndItsBattery) {
  struct Case {
    const char* name;
    S state;
    F::Label label;
  };
  S noKeyboard;
  S wiredKnown;
  wiredKnown.keyboards = {kWired};
  S wirelessUnread;
  wirelessUnread.keyboards = {kWireless};
  S unknown;
  unknown.keyboards = {keyboard(kUnknown)};
  S empty = shown({kWireless}, snapshot(configuration(), battery(0)));
  S full = shown({kWireless}, snapshot(configuration(), battery(100)));
  S wiredWithBattery = shown({kWired}, snapshot(configuration(), battery(7)));
  S vanished = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  // This selected ID is in no list, so the first keyboard and its read are shown.
  vanished.selectedID = keyboard(kTarok75, 0x09000000).id;  // no longer in the list
  S otherKeyboardsRead = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  // The wired keyboard is selected, but the read belongs to the wireless one, so the read is not
  // used.
  otherKeyboardsRead.selectedID = kWired.id;
  S hidden = shown({kWireless}, snapshot(configuration(), battery(85)));
  hidden.showsBatteryInLabel.set(false);  // the tray hides it; the label keeps it

  // Label fields are whether a keyboard is connected, the battery text and the title; whenever
  // there is a battery text, the title uses it.
  const Case cases[] = {
      {"no keyboard", noKeyboard, {false, std::nullopt, "未连接"}},
      {"wired model without reading", wiredKnown, {true, std::nullopt, "有线"}},
      {"wireless model without reading", wirelessUnread, {true, std::nullopt, "—"}},
      {"keyboard outside the catalog", unknown, {true, std::nullopt, "—"}},
      {"battery at 0", empty, {true, "0%", "0%"}},
      {"battery at 100", full, {true, "100%", "100%"}},
      {"a reading wins over the wired text", wiredWithBattery, {true, "7%", "7%"}},
      {"vanished selection falls back to the first", vanished, {true, "85%", "85%"}},
      {"read of another keyboard", otherKeyboardsRead, {true, std::nullopt, "有线"}},
      {"battery hidden in the tray", hidden, {true, "85%", "85%"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.state.computeLabel(), c.label) << c.name;
  }
  // A default state already stores the computed label, so it needs no labelled().
  EXPECT_EQ(S().label, S().computeLabel());
  EXPECT_EQ(otherKeyboardsRead.currentSnapshot(), nullptr);
  EXPECT_FALSE(otherKeyboardsRead.displayedConfiguration());
}

TEST(MenuBarState, ANewStateShowsTheBatteryUnlessTheSettingSaysOtherwise) {
  // The flag defaults to on and is stored under the key shown. Bound to a setting, it reads that
  // setting each time rather than copying it, so later sets show through.
  EXPECT_TRUE(S().showsBatteryInLabel.value());
  EXPECT_EQ(S().showsBatteryInLabel.key(), "showBatteryInMenuBar");
  const auto settings = UserSettings::inMemory();
  settings.showBatteryInMenuBar.set(false);
  const S bound(settings.showBatteryInMenuBar);
  EXPECT_FALSE(bound.showsBatteryInLabel.value());
  settings.showBatteryInMenuBar.set(true);
  EXPECT_TRUE(bound.showsBatteryInLabel.value());
}

// MARK: Poll and reads

TEST_F(MenuBarFeatureTest, TheTaskTicksEverySixtySecondsAndASecondTaskRestartsTheTimer) {
  // The first Task arms a 60 s timer at 0 s, and the second Task, sent at 30 s, replaces it.
  TestStore<F> store(S{}, feature(), options());
  store.send(F::Task{});
  clock->advance(30s);
  // Replaces the first timer: the next tick comes 60 s after this one.
  const TaskHandle poll = store.send(F::Task{});
  // At 60 s overall the replaced timer would have fired, and nothing is received there; the tick
  // arrives at 90 s, 60 s after the restart.
  clock->advance(30s);
  clock->advance(30s);
  store.receive<F::Tick>();
  // Without a keyboard the refresh finds nothing to read.
  store.receive<F::Refresh>();
  // Later ticks follow every 60 s.
  clock->advance(60s);
  store.receive<F::Tick>();
  store.receive<F::Refresh>();
  // Cancelling the returned handle stops the poll, so finish finds no running effect.
  poll.cancel();
  store.finish();
}

TEST_F(MenuBarFeatureTest, ATickReadsTheKeyboardInPlaceUnlessChangesAreQueued) {
  const VendorSnapshot later = snapshot(configuration(1), battery(84));
  // Checks that the poll reads the shown keyboard, and answers with a read reporting battery 84.
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, kWireless.id);
    return later;
  };
  S state = shown({kWireless}, snapshot(configuration(), battery(85)));
  TestStore<F> store(state, feature(), options());
  const TaskHandle poll = store.send(F::Task{});
  clock->advance(60s);
  store.receive<F::Tick>();
  // The values stay on screen while the keyboard is read again: no loading.
  store.receive<F::Refresh>();
  // A poll read replaces the snapshot, update time and label but keeps the owner and the revision
  // as they were.
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loaded(later);
    s.lastUpdated = kNow;
    s.label = {true, "84%", "84%"};
  });
  poll.cancel();
  store.finish();

  // With a change of the selected keyboard queued, a tick reads nothing.
  S queued = store.state();
  // Starts from the first store's end state and queues a profile switch for the shown keyboard,
  // with a matching requestSequence of 1.
  queued.requests = {
      F::Request{uuid(9), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
  queued.requestSequence = 1;
  TestStore<F> busy(queued, feature(), options());
  busy.send(F::Tick{});
  // And a refresh keeps showing the snapshot with the change overlaid.
  busy.send(F::Refresh{});
  busy.finish();
}

TEST_F(MenuBarFeatureTest, ARefreshReadsWhenNothingIsShownEvenWithChangesQueued) {
  const VendorSnapshot read = snapshot(configuration(), battery(50));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  EventLog log;
  dependencies.diagnostics = log.port();
  S state;
  state.keyboards = {kWireless};
  // A queued request for this keyboard would keep a tick from reading, but here the snapshot is
  // idle.
  state.requests = {
      F::Request{uuid(9), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  // The Refresh shows loading because nothing is on screen yet.
  store.send(F::Refresh{}, [](S& s) { s.snapshot = Loadable<VendorSnapshot>::loading(); });
  // The predicate checks that the read carries revision 0, the revision of the default state it
  // started under.
  store.receive<F::SnapshotLoaded>(
      [](const F::SnapshotLoaded& loaded) { return loaded.revision == std::uint64_t{0}; },
      [&](S& s) {
        s.snapshot = Loadable<VendorSnapshot>::loaded(read);
        s.snapshotID = kWireless.id;
        s.lastUpdated = kNow;
        s.label = {true, "50%", "50%"};
      });
  store.finish();
  // Exactly one read was begun, from the menu bar, and its result was applied.
  EXPECT_EQ(refreshOrigins(log), std::vector{DiagnosticOrigin::menuBar});
  EXPECT_EQ(
      resultEvents(log),
      (std::vector{std::pair{DiagnosticOperation::resultApplied, DiagnosticOutcome::success}}));
}

TEST_F(MenuBarFeatureTest, ARefreshWithoutASupportedKeyboardClearsTheSnapshot) {
  // The three cases are no keyboard, a model outside the catalog, and a known model whose third
  // argument marks it as lacking the vendor interface, as in the interface-lost request case.
  for (const auto& keyboards :
       {std::vector<KeyboardSummary>{}, std::vector<KeyboardSummary>{keyboard(kUnknown)},
        std::vector<KeyboardSummary>{keyboard(kTarok75, 1, false)}}) {
    S state;
    state.keyboards = keyboards;
    state.snapshot = Loadable<VendorSnapshot>::loading();
    state.snapshotID = KeyboardID{kMaker, kTarok75, 9};
    TestStore<F> store(labelled(state), feature(), options());
    // Loading goes back to idle and the owner is dropped; no read starts, so nothing is received.
    store.send(F::Refresh{}, [](S& s) {
      s.snapshot = Loadable<VendorSnapshot>::idle();
      s.snapshotID.reset();
    });
    store.finish();
  }
}

TEST_F(MenuBarFeatureTest, StaleReadsAreDiscardedAndRecordedAsIgnored) {
  EventLog log;
  dependencies.diagnostics = log.port();
  const KeyboardConfiguration written = configuration(0, settings(2, 3));
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent&,
                                                     const KeyboardSummary&) { return written; };
  // The shown state starts at revision 4.
  TestStore<F> store(shown({kWireless}, snapshot(configuration(), battery(85)), 4), feature(),
                     options());
  // A quick change makes every read started under revision 4 stale.
  store.send(F::SetBrightness{3}, [](S& s) {
    s.requests = {
        F::Request{uuid(0), kWireless.id,
                   ConfigurationIntent::withProfilePatch(
                       0, ProfilePatch::setting(&ProfileSettings::brightness, std::int64_t{3},
                                                ProfileField::brightness, settings(2, 1))),
                   1}};
    s.requestSequence = 1;
    s.snapshotRevision = 5;
  });
  // This read started under revision 4, but the state is now at 5, so it is dropped without a
  // state change.
  store.send(F::SnapshotLoaded{kWireless.id, snapshot(configuration(2), battery(10)), 4});
  // A read for another keyboard, or one whose keyboard lost its interface.
  store.send(F::SnapshotLoaded{kWired.id, snapshot(), std::nullopt});
  // The queued write's result: the request leaves the queue, sequence 1 is confirmed, and the
  // revision moves to 6. The written configuration replaces the shown one, while the battery
  // reading stays at 85.
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshotRevision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(85)));
  });
  // The delegate tells the parent about the written configuration.
  store.receive<F::Delegate>();
  // A result without a revision is taken in while its keyboard is selected.
  const VendorSnapshot fresh = snapshot(written, battery(80));
  store.send(F::SnapshotLoaded{kWireless.id, fresh, std::nullopt}, [&](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loaded(fresh);
    s.lastUpdated = kNow;
    s.label = {true, "80%", "80%"};
  });
  store.finish();
  // The events are recorded by effects of their own, in any order.
  const auto results = resultEvents(log);
  const auto count = [&](DiagnosticOperation operation, DiagnosticOutcome outcome) {
    return std::count(results.begin(), results.end(), std::pair{operation, outcome});
  };
  // Two results were ignored (the stale read and the other keyboard's read) and one was applied
  // (the last read).
  EXPECT_EQ(results.size(), 3u);
  EXPECT_EQ(count(DiagnosticOperation::resultIgnored, DiagnosticOutcome::ignored), 2);
  EXPECT_EQ(count(DiagnosticOperation::resultApplied, DiagnosticOutcome::success), 1);
}

TEST_F(MenuBarFeatureTest, AFailedFirstReadShowsTheFailureAndALaterOneKeepsTheValues) {
  const std::string denied = message(OrvaneError::accessDenied());
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  TestStore<F> first(labelled(state), feature(), options());
  // A first read that fails shows the failure in place of the values, and an access denial asks
  // for input monitoring.
  first.send(F::SnapshotLoaded{kWireless.id, Error(OrvaneError::accessDenied()), 0}, [&](S& s) {
    s.errorMessage = denied;
    s.snapshot = Loadable<VendorSnapshot>::failed(denied);
  });
  EXPECT_TRUE(first.state().needsInputMonitoring());
  first.finish();

  const S loaded = shown({kWireless}, snapshot(configuration(), battery(85)));
  TestStore<F> later(loaded, feature(), options());
  // With values shown, a failure only sets the error message and leaves the snapshot; this failure
  // does not ask for input monitoring.
  later.send(F::SnapshotLoaded{kWireless.id, Error(OrvaneError::disconnected()), 4},
             [&](S& s) { s.errorMessage = message(OrvaneError::disconnected()); });
  EXPECT_FALSE(later.state().needsInputMonitoring());
  later.finish();
}

TEST_F(MenuBarFeatureTest, ChangesThatArriveWhileTheFirstReadLoadsAreFoldedIntoIt) {
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  state.snapshotRevision = 1;
  const ProfileConfig first = profile(1, settings(0, 4));
  const ProfileConfig second = profile(1, settings(3, 0));
  const ProfileConfig third = profile(2, settings(10, 1));
  const KeyboardConfiguration whole = configuration(2);

  // Revision 1 matches the revision the loading read carries further down, so that read is taken
  // in.
  TestStore<F> store(labelled(state), feature(), options());
  // While a first read loads, changes for that keyboard queue in pendingConfiguration in arrival
  // order, and the revision does not move.
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(first)},
             [&](S& s) { s.pendingConfiguration = {ConfigurationChange::profile(first)}; });
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(third)},
             [&](S& s) { s.pendingConfiguration.push_back(ConfigurationChange::profile(third)); });
  // Another keyboard's change is not kept.
  store.send(F::ConfigurationSynchronized{kWired.id, ConfigurationChange::profile(second)});
  const VendorSnapshot read = snapshot(configuration(), battery(60));
  // The read is taken in with the pending blocks applied over it in arrival order, first then
  // third, and the queue is emptied.
  store.send(F::SnapshotLoaded{kWireless.id, read, 1}, [&](S& s) {
    s.pendingConfiguration.clear();
    s.snapshot = Loadable<VendorSnapshot>::loaded(
        snapshot(read.configuration.replacing(first).replacing(third), battery(60)));
    s.snapshotID = kWireless.id;
    s.lastUpdated = kNow;
    s.label = {true, "60%", "60%"};
  });
  store.finish();

  // A whole configuration supersedes the blocks kept before it.
  TestStore<F> replaced(labelled(state), feature(), options());
  replaced.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(first)},
                [&](S& s) { s.pendingConfiguration = {ConfigurationChange::profile(first)}; });
  // A whole configuration replaces the queue rather than adding to it, so it alone is applied to
  // the read.
  replaced.send(
      F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::configuration(whole)},
      [&](S& s) { s.pendingConfiguration = {ConfigurationChange::configuration(whole)}; });
  replaced.send(F::SnapshotLoaded{kWireless.id, read, 1}, [&](S& s) {
    s.pendingConfiguration.clear();
    // The read's own configuration is discarded; only its battery reading survives.
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(whole, battery(60)));
    s.snapshotID = kWireless.id;
    s.lastUpdated = kNow;
    s.label = {true, "60%", "60%"};
  });
  replaced.finish();
}

TEST_F(MenuBarFeatureTest, AnOutsideChangeReplacesTheShownConfigurationAtOnce) {
  const ProfileConfig block = profile(0, settings(10, 4));
  S state = shown({kWireless}, snapshot(configuration(), battery(85)));
  TestStore<F> store(state, feature(), options());
  // With a read shown, a change from outside moves the revision from 4 to 5 and patches the shown
  // configuration at once, keeping the battery reading.
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(block)},
             [&](S& s) {
               s.snapshotRevision = 5;
               s.snapshot = Loadable<VendorSnapshot>::loaded(
                   snapshot(configuration().replacing(block), battery(85)));
             });
  EXPECT_EQ(store.state().displayedSettings()->effect, 10);
  store.finish();

  // Idle or failed: nothing to merge into.
  S failed;
  failed.keyboards = {kWireless};
  failed.snapshot = Loadable<VendorSnapshot>::failed("x");
  TestStore<F> ignored(labelled(failed), feature(), options());
  // Over a failed snapshot, the change neither alters the state nor is kept for later.
  ignored.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(block)});
  ignored.finish();
}

// MARK: Keyboard list and selection

TEST_F(MenuBarFeatureTest, TheFirstKeyboardListResetsAndReadsWithoutChoosingASelection) {
  const VendorSnapshot read = snapshot(configuration(), battery(85));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  TestStore<F> store(S{}, feature(), options());
  // The first list moves the revision from 0 to 1 and recomputes the label before any read; the
  // read that follows is of the first keyboard.
  store.send(F::KeyboardsUpdated{{kWireless}}, [](S& s) {
    s.keyboards = {kWireless};
    s.snapshotRevision = 1;
    s.label = {true, std::nullopt, "—"};
  });
  expectFirstRead(store, kWireless, read, {true, "85%", "85%"});
  store.finish();
  // The feature reads the first keyboard but never records it as the selection.
  EXPECT_FALSE(store.state().selectedID);
}

TEST_F(MenuBarFeatureTest, AReorderedListKeepsTheSelectionWithoutARead) {
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  TestStore<F> store(state, feature(), options());
  // kWired is now first, so the keyboard on screen is pinned as the selection to keep it shown;
  // the revision stays and nothing is read.
  store.send(F::KeyboardsUpdated{{kWired, kWireless}}, [](S& s) {
    s.keyboards = {kWired, kWireless};
    s.selectedID = kWireless.id;
  });
  store.finish();
}

TEST_F(MenuBarFeatureTest, TheSelectedKeyboardGoneSelectsTheFirstAndReadsIt) {
  const VendorSnapshot read = snapshot(configuration());
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, kWired.id);
    return read;
  };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  state.errorMessage = "旧的错误";
  TestStore<F> store(state, feature(), options());
  // The implicitly selected wireless keyboard is gone, so the remaining one is selected. The reset
  // clears the old error, and the label shows the wired text until the read, which has no battery,
  // arrives.
  store.send(F::KeyboardsUpdated{{kWired}}, [](S& s) {
    s.keyboards = {kWired};
    s.selectedID = kWired.id;
    reset(s, 5);
    s.label = {true, std::nullopt, "有线"};
  });
  expectFirstRead(store, kWired, read, {true, std::nullopt, "有线"});
  store.finish();
}

TEST_F(MenuBarFeatureTest, AnEmptyListClearsTheSelectionAndStillRefreshes) {
  TestStore<F> store(shown({kWireless}, snapshot(configuration(), battery(85))), feature(),
                     options());
  // The reset still runs and the Refresh follows, but with no keyboard the Refresh does nothing.
  store.send(F::KeyboardsUpdated{{}}, [](S& s) {
    s.keyboards.clear();
    reset(s, 5);
    s.label = {false, std::nullopt, "未连接"};
  });
  store.receive<F::Refresh>();
  store.finish();
}

TEST_F(MenuBarFeatureTest, AReenumeratedKeyboardIsReadAgainAndLosesItsQueuedRequests) {
  // Same model and location, but the fourth argument gives other interface IDs, as in the request
  // cases, so this counts as a re-enumerated keyboard.
  const KeyboardSummary again = keyboard(kTarok75, 0x01100000, true, 7);
  const VendorSnapshot read = snapshot(configuration(), battery(70));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked, again);
    return read;
  };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  const F::Request mine{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1};
  const F::Request other{uuid(2), kWired.id, ConfigurationIntent::withActiveProfile(2), 2};
  const F::Request mineAgain{uuid(3), kWireless.id, ConfigurationIntent::withActiveProfile(2), 3};
  state.requests = {mine, other, mineAgain};
  state.requestSequence = 3;
  TestStore<F> store(labelled(state), feature(), options());
  // Both queued requests of the old wireless keyboard are dropped, the wired one stays, and the
  // new summary is selected and read.
  store.send(F::KeyboardsUpdated{{again, kWired}}, [&](S& s) {
    s.keyboards = {again, kWired};
    s.selectedID = again.id;
    s.requests = {other};
    reset(s, 5);
    s.label = {true, std::nullopt, "—"};
  });
  expectFirstRead(store, again, read, {true, "70%", "70%"});
  store.finish();
}

// isStillValid(after, before) holds only when the request's keyboard is in both lists, with an
// identical summary and its vendor interface.
TEST(MenuBarRequest, SurvivesOnlyAnUnchangedKeyboardWithItsVendorInterface) {
  const F::Request request{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1};
  const std::vector<KeyboardSummary> before{kWireless, kWired};
  struct Case {
    const char* name;
    std::vector<KeyboardSummary> after;
    std::vector<KeyboardSummary> before;
    bool survives;
  };
  const Case cases[] = {
      {"same keyboard, other order", {kWired, kWireless}, before, true},
      {"keyboard gone", {kWired}, before, false},
      {"interface lost", {keyboard(kTarok75, 0x01100000, false)}, before, false},
      {"other interface IDs", {keyboard(kTarok75, 0x01100000, true, 5)}, before, false},
      {"keyboard new in the list", {kWireless}, {kWired}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request.isStillValid(c.after, c.before), c.survives) << c.name;
}

TEST_F(MenuBarFeatureTest, SelectingAnotherKeyboardResetsAndReadsIt) {
  const VendorSnapshot read = snapshot(configuration());
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  state.requests = {
      F::Request{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1}};
  TestStore<F> store(state, feature(), options());
  // The selected keyboard again, or one that is not in the list: nothing.
  store.send(F::SelectKeyboard{kWireless.id});
  store.send(F::SelectKeyboard{KeyboardID{1, 2, 3}});
  // A real switch resets at revision 5 and shows the wired text until the read arrives.
  store.send(F::SelectKeyboard{kWired.id}, [](S& s) {
    s.selectedID = kWired.id;
    reset(s, 5);
    s.label = {true, std::nullopt, "有线"};
  });
  // The other keyboard's request stays queued.
  expectFirstRead(store, kWired, read, {true, std::nullopt, "有线"});
  store.finish();
}

TEST_F(MenuBarFeatureTest, PresetsAreLoadedWhenThePanelAppearsAndKeptWhenLoadingFails) {
  const auto night = preset(1, "夜间", std::nullopt, settings());
  int calls = 0;
  // The first load succeeds and every later one throws.
  dependencies.presetClient.presets = [&]() -> std::vector<ProfilePreset> {
    if (++calls == 1) return {night};
    throw OrvaneError::storage("坏了");
  };
  TestStore<F> store(S{}, feature(), options());
  // Each appearance refreshes, which finds nothing to read in an empty state, and reloads the
  // presets.
  store.send(F::PanelAppeared{});
  store.receive<F::Refresh>();
  store.receive<F::PresetsLoaded>([&](S& s) { s.presets = {night}; });
  store.send(F::PanelAppeared{});
  store.receive<F::Refresh>();
  // The failed load arrives without a state change, so the earlier list stays.
  store.receive<F::PresetsLoaded>();
  store.finish();
}

TEST_F(MenuBarFeatureTest, TheInputMonitoringButtonOpensTheGuidance) {
  bool opened = false;
  // The tap only calls openAccessSettings; no state changes and no action follows.
  dependencies.keyTestClient.openAccessSettings = [&] { opened = true; };
  TestStore<F> store(S{}, feature(), options());
  store.send(F::OpenInputMonitoringTapped{});
  store.finish();
  EXPECT_TRUE(opened);
}

// MARK: Quick changes

class QuickChangeTest : public MenuBarFeatureTest {
 protected:
  // The request a lighting change of profile 0 queues.
  static F::Request request(std::uint8_t id, ProfilePatch patch, std::uint64_t sequence,
                            KeyboardID keyboardID = kWireless.id) {
    // Builds a profile-0 patch request; id selects uuid(id), which must match the order in which
    // the generator hands out IDs during the test.
    return F::Request{uuid(id), keyboardID,
                      ConfigurationIntent::withProfilePatch(0, std::move(patch)), sequence};
  }
};

TEST_F(QuickChangeTest, AChangeThatChangesNothingQueuesNothing) {
  struct Case {
    const char* name;
    ProfileSettings shown;
    F::Action action;
  };
  // Each case either repeats what is shown, including 7 clamping to the shown 4, or is invalid:
  // the model has profiles 0 to 2, and the preset is missing. None of them changes state or
  // writes.
  const Case cases[] = {
      {"the shown brightness", settings(2, 2), F::SetBrightness{2}},
      {"above 4 while 4 is shown", settings(2, 4), F::SetBrightness{7}},
      {"the shown speed", settings(2, 2, 3), F::SetSpeed{3}},
      {"the shown effect", settings(10), F::SetEffect{10}},
      {"random colours while they are on", settings(2, 2, 2, true), F::SetRandomColor{}},
      {"the shown colour", settings(2, 2, 2, false, {1, 2, 3}), F::SetColor{{1, 2, 3}}},
      {"the active profile", settings(), F::ActivateProfile{0}},
      {"a negative profile", settings(), F::ActivateProfile{-1}},
      {"a profile beyond the model's", settings(), F::ActivateProfile{3}},
      {"a preset that is not in the list", settings(), F::ApplyPreset{uuid(42)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStore<F> store(shown({kWireless}, snapshot(configuration(0, c.shown), battery(85))),
                       feature(), options());
    store.send(c.action);
    store.finish();
  }
}

// While the first read loads there is nothing to patch, so changes are not queued.
TEST_F(QuickChangeTest, NothingIsQueuedBeforeTheKeyboardWasRead) {
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  TestStore<F> store(labelled(state), feature(), options());
  store.send(F::SetBrightness{3});
  store.send(F::ActivateProfile{1});
  store.finish();
}

TEST_F(QuickChangeTest, AChangeShowsAtOnceAndTheConfirmedWriteReplacesTheSnapshot) {
  const ProfileSettings current = settings(2, 2);
  const KeyboardConfiguration written = configuration(0, settings(2, 3));
  std::vector<ConfigurationIntent> asked;
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary& keyboard) {
    EXPECT_EQ(keyboard, kWireless);
    asked.push_back(intent);
    return written;
  };
  S state = shown({kWireless}, snapshot(configuration(0, current), battery(85)));
  state.requestSequence = 4;
  state.errorMessage = "上一次失败";
  TestStore<F> store(state, feature(), options());
  // The patch is built over the shown settings and marks only brightness.
  const ProfilePatch patch = ProfilePatch::setting(&ProfileSettings::brightness, std::int64_t{3},
                                                   ProfileField::brightness, current);
  // The request gets sequence 4 + 1 = 5 and uuid(0), the revision moves to 5, and the old error is
  // cleared.
  store.send(F::SetBrightness{3}, [&](S& s) {
    s.requests = {request(0, patch, 5)};
    s.requestSequence = 5;
    s.snapshotRevision = 5;
    s.errorMessage.reset();
  });
  // Shown before the keyboard answered, in both presentations.
  EXPECT_EQ(store.state().displayedSettings()->brightness, 3);
  EXPECT_EQ(store.state().lightingPresentation()->brightness, 3);
  EXPECT_EQ(store.state().statusPresentation()->lightingSummary, "配置 1 · 呼吸 · 亮度 高");
  EXPECT_EQ(store.state().pendingRequestCount(), 1);
  // The confirmed write replaces the shown configuration, keeping the battery reading, and the
  // revision moves to 6.
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 5;
    s.snapshotRevision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(85)));
  });
  store.receive<F::Delegate>([&](const F::Delegate& delegate) {
    return delegate.action == F::DelegateAction{F::ConfigurationChanged{
                                  kWireless.id, ConfigurationChange::configuration(written)}};
  });
  store.finish();
  // Exactly one intent was written, the same patch that was queued.
  EXPECT_EQ(asked, std::vector{ConfigurationIntent::withProfilePatch(0, patch)});
}

TEST_F(QuickChangeTest, AFixedColourTurnsRandomColoursOff) {
  const ProfileSettings current = settings(2, 2, 2, true, {1, 2, 3});
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary&) {
    return intent.applied(configuration(0, current));
  };
  TestStore<F> store(shown({kWireless}, snapshot(configuration(0, current))), feature(), options());
  ProfileSettings fixed = current;
  fixed.randomColor = false;
  // The patch carries both the colour and the random flag, so even an unchanged colour queues a
  // write that turns random colours off.
  const ProfilePatch patch(fixed, {ProfileField::color, ProfileField::randomColor});
  store.send(F::SetColor{{1, 2, 3}}, [&](S& s) {
    s.requests = {request(0, patch, 1)};
    s.requestSequence = 1;
    s.snapshotRevision = 5;
  });
  EXPECT_FALSE(store.state().displayedSettings()->randomColor);
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshotRevision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(
        ConfigurationIntent::withProfilePatch(0, patch).applied(configuration(0, current))));
  });
  store.receive<F::Delegate>();
  store.finish();
}

TEST_F(QuickChangeTest, ResultsInAnyOrderLeaveTheNewestConfirmedWrite) {
  const KeyboardConfiguration five = configuration(0, settings(2, 1));
  const KeyboardConfiguration six = configuration(0, settings(2, 2));
  const KeyboardConfiguration seven = configuration(0, settings(2, 3));
  S state = shown({kWireless}, snapshot(configuration(0, settings(2, 0))), 10);
  // Three requests with sequences 5 to 7 are queued at revision 10; their results arrive as 6, 5,
  // 7.
  state.requests = {request(5, {}, 5), request(6, {}, 6), request(7, {}, 7)};
  state.requestSequence = 7;
  TestStore<F> store(labelled(state), feature(), options());
  // Result 6 confirms sequence 6, moves the revision to 11 and replaces the snapshot.
  store.send(F::IntentFinished{uuid(6), kWireless.id, six}, [&](S& s) {
    s.requests = {request(5, {}, 5), request(7, {}, 7)};
    s.confirmedSequence[kWireless.id] = 6;
    s.snapshotRevision = 11;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(six));
  });
  store.receive<F::Delegate>();
  // Older than the confirmed write: dropped, whatever it reports.
  store.send(F::IntentFinished{uuid(5), kWireless.id, five},
             [&](S& s) { s.requests = {request(7, {}, 7)}; });
  // Result 7 is newer than the confirmed 6, so it is confirmed and shown at revision 12.
  store.send(F::IntentFinished{uuid(7), kWireless.id, seven}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 7;
    s.snapshotRevision = 12;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(seven));
  });
  store.receive<F::Delegate>();
  // A result for a request that is not queued (dropped with its keyboard).
  store.send(F::IntentFinished{uuid(7), kWireless.id, five});
  store.finish();
}

TEST_F(QuickChangeTest, AFailureWithOthersQueuedWaitsForTheLastBeforeReadingAgain) {
  const KeyboardConfiguration seven = configuration(0, settings(2, 3));
  S state = shown({kWireless}, snapshot(configuration()), 10);
  state.requests = {request(6, {}, 6), request(7, {}, 7)};
  state.requestSequence = 7;
  TestStore<F> store(labelled(state), feature(), options());
  const std::string failure = message(OrvaneError::disconnected());
  // A failure while request 7 is still queued only shows the error, and no read starts.
  store.send(F::IntentFinished{uuid(6), kWireless.id, Error(OrvaneError::disconnected())},
             [&](S& s) {
               s.requests = {request(7, {}, 7)};
               s.errorMessage = failure;
             });
  // When the last request succeeds, the error is cleared together with the queue.
  store.send(F::IntentFinished{uuid(7), kWireless.id, seven}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 7;
    s.snapshotRevision = 11;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(seven));
    s.errorMessage.reset();
  });
  store.receive<F::Delegate>();
  store.finish();

  // The last change failing reads the keyboard back.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) { return snapshot(); };
  // This store is built after the keyboard client was replaced, and feature() copies the
  // dependencies, so only stores from here on read through the new client.
  S single = shown({kWireless}, snapshot(configuration(1)), 10);
  single.requests = {request(6, {}, 6)};
  single.requestSequence = 6;
  TestStore<F> last(labelled(single), feature(), options());
  // With nothing left queued, the failure sets the error and reads the keyboard back.
  last.send(F::IntentFinished{uuid(6), kWireless.id, Error(OrvaneError::disconnected())},
            [&](S& s) {
              s.requests.clear();
              s.errorMessage = failure;
            });
  last.receive<F::Refresh>();
  // The read-back leaves the shown values in place with no loading step, then clears the error;
  // the revision stays at 10.
  last.receive<F::SnapshotLoaded>([&](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot());
    s.errorMessage.reset();
    s.lastUpdated = kNow;
  });
  last.finish();
}

TEST_F(QuickChangeTest, ResultsOfAKeyboardThatIsNotSelected) {
  const KeyboardConfiguration written = configuration(2);
  S state = shown({kWireless, kWired}, snapshot(configuration()), 10);
  state.requests = {request(1, {}, 1, kWired.id), request(2, {}, 2, kWired.id)};
  state.requestSequence = 2;
  // This error belongs to the shown keyboard and must survive.
  state.errorMessage = "保持";
  TestStore<F> store(labelled(state), feature(), options());
  // A failure of another keyboard is not shown.
  store.send(F::IntentFinished{uuid(1), kWired.id, Error(OrvaneError::disconnected())},
             [&](S& s) { s.requests = {request(2, {}, 2, kWired.id)}; });
  // A success updates its confirmed sequence and tells the root, nothing else.
  store.send(F::IntentFinished{uuid(2), kWired.id, written}, [&](S& s) {
    // The revision and snapshot stay as they are, since the wireless keyboard is the one shown.
    s.requests.clear();
    s.confirmedSequence[kWired.id] = 2;
  });
  // The delegate names the wired keyboard.
  store.receive<F::Delegate>([&](const F::Delegate& delegate) {
    return std::get<F::ConfigurationChanged>(delegate.action).id == kWired.id;
  });
  store.finish();
}

TEST_F(QuickChangeTest, AWriteThatChangedNothingIsNotAnnounced) {
  S state = shown({kWireless}, snapshot(configuration()), 10);
  state.requests = {request(1, {}, 1)};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  // The written configuration equals the shown one: the request is confirmed and the revision
  // moves to 11, but no delegate follows.
  store.send(F::IntentFinished{uuid(1), kWireless.id, configuration()}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshotRevision = 11;
  });
  store.finish();
}

TEST_F(QuickChangeTest, AWriteConfirmedWhileTheReadLoadsWaitsForIt) {
  const KeyboardConfiguration written = configuration(1);
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  state.snapshotRevision = 3;
  state.requests = {request(1, {}, 1)};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  // While the first read loads, the confirmed write is kept as a whole pending configuration, and
  // the revision stays at 3.
  store.send(F::IntentFinished{uuid(1), kWireless.id, written}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.pendingConfiguration = {ConfigurationChange::configuration(written)};
  });
  store.receive<F::Delegate>();
  // The read carries revision 3, so it is taken in, with the written configuration over it and its
  // own battery reading.
  store.send(F::SnapshotLoaded{kWireless.id, snapshot(configuration(), battery(40)), 3}, [&](S& s) {
    s.pendingConfiguration.clear();
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(40)));
    s.snapshotID = kWireless.id;
    s.lastUpdated = kNow;
    s.label = {true, "40%", "40%"};
  });
  store.finish();
}

TEST_F(QuickChangeTest, APresetOfAnotherModelIsRefusedWithItsName) {
  S state = shown({kWireless}, snapshot(configuration()));
  state.presets = {preset(1, "办公 & 游戏", kBoard8Rgb, settings(10, 4))};
  TestStore<F> store(labelled(state), feature(), options());
  // A preset tied to another model is refused by name, and nothing is queued.
  store.send(F::ApplyPreset{uuid(1)},
             [](S& s) { s.errorMessage = "预设「办公 & 游戏」来自其他型号"; });
  store.finish();
}

TEST_F(QuickChangeTest, APresetAppliesOnlyWhatTheModelSupports) {
  const KeyboardSummary single = keyboard(kBoard1Single, 0x01300000);
  // Spectrum (1) is not a single-colour effect; colours have no place there.
  const ProfileSettings wanted{1, 4, 1, true, {9, 9, 9}, 0, 0};
  const ProfileSettings current = settings(2, 2, 2);
  std::vector<ConfigurationIntent> asked;
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary&) {
    asked.push_back(intent);
    return intent.applied(configuration(0, current));
  };
  S state = shown({single}, snapshot(configuration(0, current)));
  state.presets = {preset(1, "全亮", std::nullopt, wanted)};
  TestStore<F> store(labelled(state), feature(), options());
  // Only brightness and speed are patched, so the effect stays 2, and the random flag and colour
  // are not written.
  const ProfilePatch patch(wanted, {ProfileField::brightness, ProfileField::speed});
  store.send(F::ApplyPreset{uuid(1)}, [&](S& s) {
    s.requests = {request(0, patch, 1, single.id)};
    s.requestSequence = 1;
    s.snapshotRevision = 5;
  });
  EXPECT_EQ(store.state().displayedSettings()->effect, 2);
  EXPECT_EQ(store.state().displayedSettings()->brightness, 4);
  EXPECT_FALSE(store.state().displayedSettings()->randomColor);
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[single.id] = 1;
    s.snapshotRevision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(
        ConfigurationIntent::withProfilePatch(0, patch).applied(configuration(0, current))));
  });
  store.receive<F::Delegate>();
  store.finish();
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(QuickChangeTest, SwitchingTheProfileQueuesAProfileSwitch) {
  const KeyboardConfiguration switched = configuration(2);
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary&) {
    // A profile switch is written as its own intent, not as a patch.
    EXPECT_EQ(intent, ConfigurationIntent::withActiveProfile(2));
    return switched;
  };
  TestStore<F> store(shown({kWireless}, snapshot(configuration())), feature(), options());
  store.send(F::ActivateProfile{2}, [&](S& s) {
    s.requests = {F::Request{uuid(0), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
    s.requestSequence = 1;
    s.snapshotRevision = 5;
  });
  // The switch shows on the chips before the keyboard answers.
  EXPECT_EQ(store.state().lightingPresentation()->profiles[2].isActive, true);
  // The same profile again while the switch is queued: it is shown already.
  store.send(F::ActivateProfile{2});
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshotRevision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(switched));
  });
  store.receive<F::Delegate>();
  store.finish();
}

// MARK: Presentations

TEST(MenuBarPresentation, StatusHeader) {
  S none;
  EXPECT_FALSE(none.statusPresentation());
  EXPECT_FALSE(none.lightingPresentation());

  S unknown;
  unknown.keyboards = {keyboard(kUnknown, 1, true, 2, "Mystery")};
  unknown.keyboards[0].transport = "?";
  // A keyboard outside the catalog still gets a status header: its name behind the brand, the
  // unknown-connection text for transport "?", no battery, and firmware taken from the summary.
  auto status = unknown.statusPresentation();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->deviceName, "ORVANE Mystery");
  EXPECT_EQ(status->connection, "连接方式未知");
  EXPECT_FALSE(status->showsBattery);
  EXPECT_EQ(status->firmware, "0.1.1.7");
  EXPECT_FALSE(status->lightingSummary);
  EXPECT_FALSE(unknown.lightingPresentation());
  // Shown with a read: an empty effect part between two separators.
  unknown.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(configuration(0, settings(2, 2))));
  unknown.snapshotID = unknown.keyboards[0].id;
  EXPECT_EQ(unknown.statusPresentation()->lightingSummary, "配置 1 ·  · 亮度 中");
  // The lighting controls stay absent for such a keyboard even with a read.
  EXPECT_FALSE(unknown.lightingPresentation());

  S wireless =
      shown({kWireless}, snapshot(configuration(), battery(19, BatteryCharging::other(7))));
  status = wireless.statusPresentation();
  EXPECT_EQ(status->connection, "USB");  // a read without a status block
  EXPECT_TRUE(status->showsBattery);
  EXPECT_EQ(status->batteryPercent, 19);
  // A charging state given as other(7) does not count as charging.
  EXPECT_FALSE(status->isCharging);
  EXPECT_TRUE(status->updatedAt);

  S charging =
      shown({kWireless},
            snapshot(configuration(), battery(80, BatteryCharging::charging()), wiredStatus()));
  status = charging.statusPresentation();
  // A status block in the read overrides the transport text and reports charging.
  EXPECT_EQ(status->connection, "有线 USB");
  EXPECT_TRUE(status->isCharging);
}

TEST(MenuBarPresentation, LightingSummaryAndControlsFollowTheModel) {
  // Byte 2 holds 7: the summary shows it as stored, the control at most 4.
  KeyboardConfiguration seven = configuration();
  ProfileConfig block = seven.profiles[0];
  block.raw[2] = 7;
  block.raw[1] = 0x3E;  // an effect the model does not list
  seven = seven.replacing(block);
  S rgb = shown({kWireless}, snapshot(seven));
  // The summary shows the unlisted effect byte in hex and brightness 7 as stored, while the
  // control clamps to 4 and selects no effect.
  EXPECT_EQ(rgb.statusPresentation()->lightingSummary, "配置 1 · 效果 0x3E · 亮度 7");
  auto lighting = rgb.lightingPresentation();
  ASSERT_TRUE(lighting);
  EXPECT_EQ(lighting->brightness, 4);
  EXPECT_TRUE(std::none_of(lighting->effects.begin(), lighting->effects.end(),
                           [](const EffectOption& o) { return o.isSelected; }));
  EXPECT_TRUE(lighting->showsLighting);
  EXPECT_TRUE(lighting->showsColor);
  EXPECT_TRUE(lighting->isEnabled);
  ASSERT_EQ(lighting->profiles.size(), 3u);
  // Chips carry the profile index, a 1-based label and whether the profile is active.
  EXPECT_EQ(lighting->profiles[0], (MenuBarLightingPresentation::ProfileChip{0, "1", true}));
  EXPECT_EQ(lighting->profiles[2], (MenuBarLightingPresentation::ProfileChip{2, "3", false}));
  EXPECT_EQ(lighting->effects.front().symbol, "water.waves");

  S dark = shown({keyboard(kVadirNoLight)}, snapshot(configuration(1)));
  // configuration(1) makes profile index 1 active, shown as profile 2; for a model without
  // backlight the summary ends there, and no lighting controls or effects are offered.
  EXPECT_EQ(dark.statusPresentation()->lightingSummary, "配置 2 · 无背光");
  lighting = dark.lightingPresentation();
  EXPECT_FALSE(lighting->showsLighting);
  EXPECT_FALSE(lighting->showsColor);
  EXPECT_TRUE(lighting->effects.empty());

  S single = shown({keyboard(kBoard1Single)}, snapshot(configuration()));
  lighting = single.lightingPresentation();
  EXPECT_TRUE(lighting->showsLighting);
  // A single-colour model has lighting controls but no colour control.
  EXPECT_FALSE(lighting->showsColor);
  EXPECT_EQ(single.statusPresentation()->lightingSummary, "配置 1 · 呼吸 · 亮度 低");

  // Without a vendor interface the controls show but do not accept input.
  S detached = shown({keyboard(kTarok75, 1, false)}, snapshot(configuration()));
  EXPECT_FALSE(detached.lightingPresentation()->isEnabled);
  EXPECT_FALSE(detached.lightingPresentation()->isProfileEnabled);
}

}  // namespace
}  // namespace orvane
