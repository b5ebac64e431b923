// Quick changes: queued, shown at once over the last read and taken back in
// by sequence number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuBar/MenuBarTestSupport.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane::menubartest {
namespace {

// Fixture for the quick-change tests. request builds the exact entry that a profile-0 lighting
// change should leave in state.requests, so expected states compare equal field by field.
class QuickChangeTest : public MenuBarFeatureTest {
 protected:
  // The request a lighting change of profile 0 queues.
  static F::Request request(std::uint8_t id, ProfilePatch patch, std::uint64_t sequence,
                            KeyboardID keyboardID = kWireless.id) {
    // The id comes from uuid(id). The sequence must match the requestSequence that the feature
    // assigns, or the queued request will not compare equal.
    return F::Request{uuid(id), keyboardID,
                      ConfigurationIntent::withProfilePatch(0, std::move(patch)), sequence};
  }
};

// Each case asks for a value that is already shown. The send expects no state change and finish
// expects no effect, so nothing is queued and no write is asked for.
TEST_F(QuickChangeTest, AChangeThatChangesNothingQueuesNothing) {
  struct Case {
    const char* name;
    ProfileSettings shown;
    F::Action action;
  };
  // A brightness of 7 is first limited to 4 and then equals the shown 4. Profiles -1 and 3 fall
  // outside the three the model has. uuid(42) names no preset in the state.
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
    // A fresh store per case keeps one case's queue and sequence away from the next.
    TestStore<F> store(shown({kWireless}, snapshot(configuration(0, c.shown), battery(85))),
                       feature(), options());
    store.send(c.action);
    store.finish();
  }
}

// While the first read is still loading there is nothing to patch against, so neither a lighting
// change nor a profile switch queues a request.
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
  // The stub checks that it is asked about the selected keyboard, records each intent and answers
  // with the written configuration.
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary& keyboard) {
    EXPECT_EQ(keyboard, kWireless);
    asked.push_back(intent);
    return written;
  };
  S state = shown({kWireless}, snapshot(configuration(0, current), battery(85)));
  // Starting the sequence at 4 makes the queued request number 5.
  state.requestSequence = 4;
  state.errorMessage = "上一次失败";
  TestStore<F> store(state, feature(), options());
  const ProfilePatch patch = ProfilePatch::setting(&ProfileSettings::brightness, std::int64_t{3},
                                                   ProfileField::brightness, current);
  // Sending queues request 5 and raises the sequence. It also bumps the snapshot revision by one,
  // so reads started earlier become stale, and it clears the earlier error.
  store.send(F::SetBrightness{3}, [&](S& s) {
    s.requests = {request(0, patch, 5)};
    s.requestSequence = 5;
    s.snapshot.revision = 5;
    s.errorMessage.reset();
  });
  // Shown before the keyboard answered, in both presentations.
  EXPECT_EQ(store.state().displayedSettings()->brightness, 3);
  EXPECT_EQ(store.state().lightingPresentation()->brightness, 3);
  EXPECT_EQ(store.state().statusPresentation()->lightingSummary, "配置 1 · 呼吸 · 亮度 高");
  // The request stays pending until the write's result arrives.
  EXPECT_EQ(store.state().pendingRequestCount(), 1);
  // The confirmed write removes the request and records 5 as the keyboard's confirmed sequence. It
  // bumps the revision again to 6 and replaces the snapshot's configuration while keeping its
  // battery of 85.
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 5;
    s.snapshot.revision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(85)));
  });
  // The parent is told about the new configuration through a delegate action that carries the
  // keyboard id.
  store.receive<F::Delegate>([&](const F::Delegate& delegate) {
    return delegate.action == F::DelegateAction{F::ConfigurationChanged{
                                  kWireless.id, ConfigurationChange::configuration(written)}};
  });
  store.finish();
  // The client was called exactly once, with the patch that was queued.
  EXPECT_EQ(asked, std::vector{ConfigurationIntent::withProfilePatch(0, patch)});
}

// With random colours on, setting the shown colour is not a no-op: the patch also turns
// randomColor off, so both fields are written.
TEST_F(QuickChangeTest, AFixedColourTurnsRandomColoursOff) {
  const ProfileSettings current = settings(2, 2, 2, true, {1, 2, 3});
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary&) {
    // The stub applies the intent to the current configuration, so the result is exactly what the
    // patch produces.
    return intent.applied(configuration(0, current));
  };
  TestStore<F> store(shown({kWireless}, snapshot(configuration(0, current))), feature(), options());
  ProfileSettings fixed = current;
  fixed.randomColor = false;
  // The patch lists the fields it writes. Only those fields are taken from fixed.
  const ProfilePatch patch(fixed, {ProfileField::color, ProfileField::randomColor});
  store.send(F::SetColor{{1, 2, 3}}, [&](S& s) {
    s.requests = {request(0, patch, 1)};
    s.requestSequence = 1;
    s.snapshot.revision = 5;
  });
  // The overlay shows random colours off before the keyboard answers.
  EXPECT_FALSE(store.state().displayedSettings()->randomColor);
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshot.revision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(
        ConfigurationIntent::withProfilePatch(0, patch).applied(configuration(0, current))));
  });
  store.receive<F::Delegate>();
  store.finish();
}

// Three requests, 5, 6 and 7, finish out of order. The snapshot must end on the result of 7
// whatever order they arrive in.
TEST_F(QuickChangeTest, ResultsInAnyOrderLeaveTheNewestConfirmedWrite) {
  const KeyboardConfiguration five = configuration(0, settings(2, 1));
  const KeyboardConfiguration six = configuration(0, settings(2, 2));
  const KeyboardConfiguration seven = configuration(0, settings(2, 3));
  // The snapshot starts at revision 10. Each accepted write raises it by one.
  S state = shown({kWireless}, snapshot(configuration(0, settings(2, 0))), 10);
  state.requests = {request(5, {}, 5), request(6, {}, 6), request(7, {}, 7)};
  state.requestSequence = 7;
  TestStore<F> store(labelled(state), feature(), options());
  // Result 6 arrives first and is accepted: the confirmed sequence becomes 6, the revision becomes
  // 11 and the snapshot shows six. Request 5 stays queued.
  store.send(F::IntentFinished{uuid(6), kWireless.id, six}, [&](S& s) {
    s.requests = {request(5, {}, 5), request(7, {}, 7)};
    s.confirmedSequence[kWireless.id] = 6;
    s.snapshot.revision = 11;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(six));
  });
  store.receive<F::Delegate>();
  // Older than the confirmed write: dropped, whatever it reports.
  store.send(F::IntentFinished{uuid(5), kWireless.id, five},
             [&](S& s) { s.requests = {request(7, {}, 7)}; });
  // Result 7 is newer than the confirmed 6, so it is accepted: the revision becomes 12 and the
  // snapshot shows seven.
  store.send(F::IntentFinished{uuid(7), kWireless.id, seven}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 7;
    s.snapshot.revision = 12;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(seven));
  });
  store.receive<F::Delegate>();
  // A result for a request that is not queued (dropped with its keyboard).
  store.send(F::IntentFinished{uuid(7), kWireless.id, five});
  // The stray result for uuid(7) changed no state and produced no delegate, which finish checks.
  store.finish();
}

// The failure of 6 only sets the error while 7 is still queued. The success of 7 then clears it. A
// read starts only when a failure leaves the queue empty.
TEST_F(QuickChangeTest, AFailureWithOthersQueuedWaitsForTheLastBeforeReadingAgain) {
  const KeyboardConfiguration seven = configuration(0, settings(2, 3));
  S state = shown({kWireless}, snapshot(configuration()), 10);
  state.requests = {request(6, {}, 6), request(7, {}, 7)};
  state.requestSequence = 7;
  TestStore<F> store(labelled(state), feature(), options());
  const std::string failure = message(OrvaneError::disconnected());
  // The failed request leaves the queue and its message is shown, but no refresh follows because
  // request 7 is still pending.
  store.send(F::IntentFinished{uuid(6), kWireless.id, Error(OrvaneError::disconnected())},
             [&](S& s) {
               s.requests = {request(7, {}, 7)};
               s.errorMessage = failure;
             });
  // The later success clears the error that the earlier failure set.
  store.send(F::IntentFinished{uuid(7), kWireless.id, seven}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 7;
    s.snapshot.revision = 11;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(seven));
    s.errorMessage.reset();
  });
  store.receive<F::Delegate>();
  store.finish();

  // The last change failing reads the keyboard back.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) { return snapshot(); };
  S single = shown({kWireless}, snapshot(configuration(1)), 10);
  single.requests = {request(6, {}, 6)};
  single.requestSequence = 6;
  TestStore<F> last(labelled(single), feature(), options());
  // With no request left after it, this failure starts a refresh.
  last.send(F::IntentFinished{uuid(6), kWireless.id, Error(OrvaneError::disconnected())},
            [&](S& s) {
              s.requests.clear();
              s.errorMessage = failure;
            });
  // A snapshot is shown, so the refresh reads in place: only the generation goes from 0 to 1, and
  // there is no loading state.
  last.receive<F::Refresh>([](S& s) { s.snapshot.generation = 1; });
  // The read replaces the snapshot, clears the error and stamps kNow.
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
  // Both requests belong to kWired, while kWireless, the first keyboard, is selected.
  state.requests = {request(1, {}, 1, kWired.id), request(2, {}, 2, kWired.id)};
  state.requestSequence = 2;
  // This message survives both results: another keyboard's outcomes neither set nor clear the
  // shown error.
  state.errorMessage = "保持";
  TestStore<F> store(labelled(state), feature(), options());
  // A failure of another keyboard is not shown.
  store.send(F::IntentFinished{uuid(1), kWired.id, Error(OrvaneError::disconnected())},
             [&](S& s) { s.requests = {request(2, {}, 2, kWired.id)}; });
  // A success updates its confirmed sequence and tells the root, nothing else.
  store.send(F::IntentFinished{uuid(2), kWired.id, written}, [&](S& s) {
    // Only the queue and kWired's confirmed sequence change. The revision and the shown snapshot
    // are left alone.
    s.requests.clear();
    s.confirmedSequence[kWired.id] = 2;
  });
  store.receive<F::Delegate>([&](const F::Delegate& delegate) {
    // std::get throws bad_variant_access if the delegate carries another action, which fails the
    // test.
    return std::get<F::ConfigurationChanged>(delegate.action).id == kWired.id;
  });
  store.finish();
}

// A write whose result equals the shown configuration is confirmed and bumps the revision to 11,
// but sends no delegate.
TEST_F(QuickChangeTest, AWriteThatChangedNothingIsNotAnnounced) {
  S state = shown({kWireless}, snapshot(configuration()), 10);
  state.requests = {request(1, {}, 1)};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  store.send(F::IntentFinished{uuid(1), kWireless.id, configuration()}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshot.revision = 11;
  });
  store.finish();
}

// A write confirmed while the read is still loading has no snapshot to replace. It is kept as
// pending and applied to the read when that arrives.
TEST_F(QuickChangeTest, AWriteConfirmedWhileTheReadLoadsWaitsForIt) {
  const KeyboardConfiguration written = configuration(1);
  S state;
  state.keyboards = {kWireless};
  state.snapshot = Loadable<VendorSnapshot>::loading();
  // The read in flight was started under revision 3.
  state.snapshot.revision = 3;
  state.requests = {request(1, {}, 1)};
  state.requestSequence = 1;
  TestStore<F> store(labelled(state), feature(), options());
  // Confirming the write bumps the revision to 4 and stores the write as pending. The parent is
  // still told.
  store.send(F::IntentFinished{uuid(1), kWireless.id, written}, [&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshot.revision = 4;
    s.snapshot.pending = {ConfigurationChange::configuration(written)};
  });
  store.receive<F::Delegate>();
  // The read carries revision 3, older than 4, yet it is taken: the configuration comes from the
  // pending write, and the battery of 40% comes from the read.
  store.send(
      F::SnapshotLoaded{kWireless.id, snapshot(configuration(), battery(40)), 3, std::nullopt},
      [&](S& s) {
        s.snapshot.pending.clear();
        s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(written, battery(40)));
        s.snapshotID = kWireless.id;
        s.lastUpdated = kNow;
        s.label = {true, "40%", "40%"};
      });
  store.finish();
}

// A preset tied to another model is refused. The error text contains the preset's name, and
// nothing is queued.
TEST_F(QuickChangeTest, APresetOfAnotherModelIsRefusedWithItsName) {
  S state = shown({kWireless}, snapshot(configuration()));
  state.presets = {preset(1, "办公 & 游戏", kBoard8Rgb, settings(10, 4))};
  TestStore<F> store(labelled(state), feature(), options());
  store.send(F::ApplyPreset{uuid(1)},
             [](S& s) { s.errorMessage = "预设「办公 & 游戏」来自其他型号"; });
  store.finish();
}

// A preset with no model can be applied to any keyboard, but only the fields that the selected
// model supports are written.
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
  // Only brightness and speed are written, so the shown effect stays 2 and random colours stay
  // off.
  const ProfilePatch patch(wanted, {ProfileField::brightness, ProfileField::speed});
  store.send(F::ApplyPreset{uuid(1)}, [&](S& s) {
    s.requests = {request(0, patch, 1, single.id)};
    s.requestSequence = 1;
    s.snapshot.revision = 5;
  });
  EXPECT_EQ(store.state().displayedSettings()->effect, 2);
  EXPECT_EQ(store.state().displayedSettings()->brightness, 4);
  EXPECT_FALSE(store.state().displayedSettings()->randomColor);
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[single.id] = 1;
    s.snapshot.revision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(
        ConfigurationIntent::withProfilePatch(0, patch).applied(configuration(0, current))));
  });
  store.receive<F::Delegate>();
  store.finish();
  // Exactly one write was asked for.
  EXPECT_EQ(asked.size(), 1u);
}

// Activating a profile queues a profile-switch intent rather than a patch, and the chip for
// profile 2 turns active at once.
TEST_F(QuickChangeTest, SwitchingTheProfileQueuesAProfileSwitch) {
  const KeyboardConfiguration switched = configuration(2);
  dependencies.configurationClient.applyIntent = [&](const ConfigurationIntent& intent,
                                                     const KeyboardSummary&) {
    EXPECT_EQ(intent, ConfigurationIntent::withActiveProfile(2));
    return switched;
  };
  TestStore<F> store(shown({kWireless}, snapshot(configuration())), feature(), options());
  store.send(F::ActivateProfile{2}, [&](S& s) {
    s.requests = {F::Request{uuid(0), kWireless.id, ConfigurationIntent::withActiveProfile(2), 1}};
    s.requestSequence = 1;
    s.snapshot.revision = 5;
  });
  EXPECT_EQ(store.state().lightingPresentation()->profiles[2].isActive, true);
  // The same profile again while the switch is queued: it is shown already.
  store.send(F::ActivateProfile{2});
  // The single queued switch then completes as usual.
  store.receive<F::IntentFinished>([&](S& s) {
    s.requests.clear();
    s.confirmedSequence[kWireless.id] = 1;
    s.snapshot.revision = 6;
    s.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(switched));
  });
  store.receive<F::Delegate>();
  store.finish();
}

}  // namespace
}  // namespace orvane::menubartest
