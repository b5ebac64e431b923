// Reading the selected keyboard: the 60-second poll, refreshes, stale and
// failed reads, and the configuration changes made elsewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "MenuBar/MenuBarTestSupport.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane::menubartest {
namespace {

using namespace std::chrono_literals;

// Task starts a 60-second poll, and a second Task replaces the first timer. For example, with Task
// at 0 s and Task again at 30 s, nothing arrives at 60 s; the tick comes at 90 s and then every 60
// s.
TEST_F(MenuBarFeatureTest, TheTaskTicksEverySixtySecondsAndASecondTaskRestartsTheTimer) {
  TestStore<F> store(S{}, feature(), options());
  store.send(F::Task{});
  clock->advance(30s);
  // Replaces the first timer: the next tick comes 60 s after this one.
  const TaskHandle poll = store.send(F::Task{});
  // At 60 s in total the first timer would have fired, but no tick is received.
  clock->advance(30s);
  clock->advance(30s);
  store.receive<F::Tick>();
  // Without a keyboard the refresh finds nothing to read.
  store.receive<F::Refresh>();
  clock->advance(60s);
  store.receive<F::Tick>();
  store.receive<F::Refresh>();
  // Cancelling the poll ends the long-running effect so that finish can pass.
  poll.cancel();
  store.finish();
}

// A tick triggers a refresh of the selected keyboard. While a snapshot is shown, its values stay
// on screen as the read runs.
TEST_F(MenuBarFeatureTest, ATickReadsTheKeyboardInPlaceUnlessChangesAreQueued) {
  const VendorSnapshot later = snapshot(configuration(1), battery(84));
  // The stub checks that the read targets the selected keyboard.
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
  store.receive<F::Refresh>([](S& s) { s.snapshot.generation = 1; });
  // The new read replaces the values, and the label's battery text becomes 84%.
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loaded(later);
    s.lastUpdated = kNow;
    s.label = {true, "84%", "84%"};
  });
  poll.cancel();
  store.finish();

  // With a change of the selected keyboard queued, a tick reads nothing.
  S queued = store.state();
  queued.requests = {
      F::Request{uuid(9), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
  queued.requestSequence = 1;
  TestStore<F> busy(queued, feature(), options());
  // With a change queued, the tick sends nothing and leaves the state as it was.
  busy.send(F::Tick{});
  // And a refresh keeps showing the snapshot with the change overlaid.
  busy.send(F::Refresh{});
  busy.finish();
}

// When nothing is shown, a refresh reads even if changes are queued. It enters loading and raises
// the generation to 1.
TEST_F(MenuBarFeatureTest, ARefreshReadsWhenNothingIsShownEvenWithChangesQueued) {
  const VendorSnapshot read = snapshot(configuration(), battery(50));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  EventLog log;
  dependencies.diagnostics = log.port();
  S state;
  state.keyboards = {kWireless};
  state.requests = {
      F::Request{uuid(9), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  store.send(F::Refresh{}, [](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loading();
    s.snapshot.generation = 1;
  });
  // The predicate checks that the read carries revision 0, the one it started under.
  store.receive<F::SnapshotLoaded>(
      [](const F::SnapshotLoaded& loaded) { return loaded.revision == std::uint64_t{0}; },
      [&](S& s) {
        s.snapshot = Loadable<VendorSnapshot>::loaded(read);
        s.snapshotID = kWireless.id;
        s.lastUpdated = kNow;
        s.label = {true, "50%", "50%"};
      });
  store.finish();
  // The log holds one refresh from the menu bar and one applied result.
  EXPECT_EQ(refreshOrigins(log), std::vector{DiagnosticOrigin::menuBar});
  EXPECT_EQ(
      resultEvents(log),
      (std::vector{std::pair{DiagnosticOperation::resultApplied, DiagnosticOutcome::success}}));
}

// Each of these lists has nothing to read: no keyboard, a model outside the catalog, and a model
// without a vendor interface. In each case the refresh drops the snapshot to idle and clears its
// keyboard id.
TEST_F(MenuBarFeatureTest, ARefreshWithoutASupportedKeyboardClearsTheSnapshot) {
  for (const auto& keyboards :
       {std::vector<KeyboardSummary>{}, std::vector<KeyboardSummary>{keyboard(kUnknown)},
        std::vector<KeyboardSummary>{keyboard(kTarok75, 1, false)}}) {
    S state;
    state.keyboards = keyboards;
    state.snapshot = Loadable<VendorSnapshot>::loading();
    // This is a leftover id that is not in any of the lists.
    state.snapshotID = KeyboardID{kMaker, kTarok75, 9};
    TestStore<F> store(labelled(state), feature(), options());
    store.send(F::Refresh{}, [](S& s) {
      s.snapshot = Loadable<VendorSnapshot>::idle();
      s.snapshotID.reset();
    });
    store.finish();
  }
}

// A quick change bumps the revision from 4 to 5, so a read started under 4 is dropped. A read for
// a keyboard that is not selected is dropped as well.
TEST_F(MenuBarFeatureTest, StaleReadsAreDiscardedAndRecordedAsIgnored) {
  EventLog log;
  dependencies.diagnostics = log.port();
  const KeyboardConfiguration written = configuration(0, settings(2, 3));
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent&,
                                                     const KeyboardSummary&) { return written; };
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
    s.snapshot.revision = 5;
  });
  // Revision 4 is below the current 5, so the send expects no state change.
  store.send(
      F::SnapshotLoaded{kWireless.id, snapshot(configuration(2), battery(10)), 4, std::nullopt});
  // A read for another keyboard, or one whose keyboard lost its interface.
  store.send(F::SnapshotLoaded{kWired.id, snapshot(), std::nullopt, std::nullopt});
  // The confirmed write raises the revision to 6 and replaces the configuration while keeping the
  // battery of 85.
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshot.revision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(85)));
  });
  store.receive<F::Delegate>();
  // A result without a revision is taken in while its keyboard is selected.
  const VendorSnapshot fresh = snapshot(written, battery(80));
  // Without a revision there is no staleness check: the read is taken and the label shows 80%.
  store.send(F::SnapshotLoaded{kWireless.id, fresh, std::nullopt, std::nullopt}, [&](S& s) {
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
  // The three result events are the two dropped reads and the one that was taken in.
  EXPECT_EQ(results.size(), 3u);
  EXPECT_EQ(count(DiagnosticOperation::resultIgnored, DiagnosticOutcome::ignored), 2);
  EXPECT_EQ(count(DiagnosticOperation::resultApplied, DiagnosticOutcome::success), 1);
}

// When the first read fails, there are no values to keep, so the snapshot itself becomes failed.
// accessDenied also asks for input monitoring.
TEST_F(MenuBarFeatureTest, AFailedFirstReadShowsTheFailureAndALaterOneKeepsTheValues) {
  const std::string denied = message(OrvaneError::accessDenied());
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  TestStore<F> first(labelled(state), feature(), options());
  first.send(F::SnapshotLoaded{kWireless.id, Error(OrvaneError::accessDenied()), 0, std::nullopt},
             [&](S& s) {
               s.errorMessage = denied;
               s.snapshot = Loadable<VendorSnapshot>::failed(denied);
             });
  EXPECT_TRUE(first.state().needsInputMonitoring());
  first.finish();

  const S loaded = shown({kWireless}, snapshot(configuration(), battery(85)));
  TestStore<F> later(loaded, feature(), options());
  // With values shown, a failed read only sets the message and keeps the snapshot. A disconnect
  // does not ask for input monitoring.
  later.send(F::SnapshotLoaded{kWireless.id, Error(OrvaneError::disconnected()), 4, std::nullopt},
             [&](S& s) { s.errorMessage = message(OrvaneError::disconnected()); });
  EXPECT_FALSE(later.state().needsInputMonitoring());
  later.finish();
}

TEST_F(MenuBarFeatureTest, ChangesThatArriveWhileTheFirstReadLoadsAreFoldedIntoIt) {
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  // The read in flight was started under revision 1.
  state.snapshot.revision = 1;
  const ProfileConfig first = profile(1, settings(0, 4));
  const ProfileConfig second = profile(1, settings(3, 0));
  const ProfileConfig third = profile(2, settings(10, 1));
  const KeyboardConfiguration whole = configuration(2);

  TestStore<F> store(labelled(state), feature(), options());
  // Each synced change raises the revision by one, to 2 and then to 3, and is appended to pending
  // in arrival order.
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(first)},
             [&](S& s) {
               s.snapshot.revision = 2;
               s.snapshot.pending = {ConfigurationChange::profile(first)};
             });
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(third)},
             [&](S& s) {
               s.snapshot.revision = 3;
               s.snapshot.pending.push_back(ConfigurationChange::profile(third));
             });
  // Another keyboard's change is not kept.
  store.send(F::ConfigurationSynchronized{kWired.id, ConfigurationChange::profile(second)});
  // Started before the changes: they are folded into it, since nothing is
  // shown that it could bring back.
  const VendorSnapshot read = snapshot(configuration(), battery(60));
  // The pending list empties, and the snapshot becomes the read with first and then third applied
  // over it, keeping battery 60 and label 60%.
  store.send(F::SnapshotLoaded{kWireless.id, read, 1, std::nullopt}, [&](S& s) {
    s.snapshot.pending.clear();
    s.snapshot = Loadable<VendorSnapshot>::loaded(
        snapshot(read.configuration.replacing(first).replacing(third), battery(60)));
    s.snapshotID = kWireless.id;
    s.lastUpdated = kNow;
    s.label = {true, "60%", "60%"};
  });
  store.finish();

  // A whole configuration supersedes the blocks kept before it.
  TestStore<F> replaced(labelled(state), feature(), options());
  // The whole configuration replaces the pending list, so block first is dropped.
  replaced.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(first)},
                [&](S& s) {
                  s.snapshot.revision = 2;
                  s.snapshot.pending = {ConfigurationChange::profile(first)};
                });
  replaced.send(
      F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::configuration(whole)},
      [&](S& s) {
        s.snapshot.revision = 3;
        s.snapshot.pending = {ConfigurationChange::configuration(whole)};
      });
  // Only the battery of 60 comes from the read; the configuration is whole.
  replaced.send(F::SnapshotLoaded{kWireless.id, read, 1, std::nullopt}, [&](S& s) {
    s.snapshot.pending.clear();
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(whole, battery(60)));
    s.snapshotID = kWireless.id;
    s.lastUpdated = kNow;
    s.label = {true, "60%", "60%"};
  });
  replaced.finish();
}

// A read that fails leaves the changes kept for it: the next read that
// succeeds shows them.
TEST_F(MenuBarFeatureTest, ChangesKeptForAFailedReadAreFoldedIntoTheNextOne) {
  const ProfileConfig block = profile(1, settings(0, 4));
  const VendorSnapshot read = snapshot(configuration(), battery(60));
  bool fails = true;
  // The stub throws while fails is true, which turns the read into a failed SnapshotLoaded.
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) -> VendorSnapshot {
    if (fails) throw OrvaneError::disconnected();
    return read;
  };
  const std::string failure = message(OrvaneError::disconnected());
  S state;
  state.keyboards = {kWireless};
  TestStore<F> store(labelled(state), feature(), options());
  // The first refresh enters loading with generation 1.
  store.send(F::Refresh{}, [](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loading();
    s.snapshot.generation = 1;
  });
  // The block arrives while the read runs: the revision becomes 1 and the block is kept as
  // pending.
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(block)},
             [&](S& s) {
               s.snapshot.revision = 1;
               s.snapshot.pending = {ConfigurationChange::profile(block)};
             });
  // The failure does not clear pending; only the error and the failed snapshot change.
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.errorMessage = failure;
    s.snapshot = Loadable<VendorSnapshot>::failed(failure);
  });

  fails = false;
  // The second refresh raises the generation to 2.
  store.send(F::Refresh{}, [](S& s) {
    s.snapshot = Loadable<VendorSnapshot>::loading();
    s.snapshot.generation = 2;
  });
  // The success folds the kept block in, then clears both pending and the error.
  store.receive<F::SnapshotLoaded>([&](S& s) {
    s.snapshot.pending.clear();
    s.snapshot = Loadable<VendorSnapshot>::loaded(
        snapshot(read.configuration.replacing(block), battery(60)));
    s.snapshotID = kWireless.id;
    s.errorMessage.reset();
    s.lastUpdated = kNow;
    s.label = {true, "60%", "60%"};
  });
  store.finish();
}

// With a loaded snapshot, a synced block is merged into it at once and the revision goes up.
TEST_F(MenuBarFeatureTest, AnOutsideChangeReplacesTheShownConfigurationAtOnce) {
  const ProfileConfig block = profile(0, settings(10, 4));
  S state = shown({kWireless}, snapshot(configuration(), battery(85)));
  TestStore<F> store(state, feature(), options());
  store.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(block)},
             [&](S& s) {
               s.snapshot.revision = 5;
               s.snapshot = Loadable<VendorSnapshot>::loaded(
                   snapshot(configuration().replacing(block), battery(85)));
             });
  // The displayed effect is now 10, taken from the block.
  EXPECT_EQ(store.state().displayedSettings()->effect, 10);
  store.finish();

  // Idle or failed: nothing to merge into; only the revision counts it.
  S failed;
  failed.keyboards = {kWireless};
  failed.snapshot = Loadable<VendorSnapshot>::failed("x");
  TestStore<F> ignored(labelled(failed), feature(), options());
  // The change is neither merged nor kept as pending; the revision goes from 0 to 1.
  ignored.send(F::ConfigurationSynchronized{kWireless.id, ConfigurationChange::profile(block)},
               [](S& s) { s.snapshot.revision = 1; });
  ignored.finish();
}

}  // namespace
}  // namespace orvane::menubartest
