// Reading the configuration, following changes made elsewhere and the
// keyboard's disappearance, choosing the shown profile and switching the
// active one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane::testing::config {
namespace {

// Adds client stubs to ConfigurationTest. Each stub writes to the `calls` log, so a test can end
// by taking the log and comparing it with the exact device calls it expects, for example a single
// "read".
class ConfigurationLoadingTest : public ConfigurationTest {
 protected:
  // Every read answers `answer`; every activation answers the configuration
  // with that profile active.
  void stubReads(KeyboardConfiguration answer = configuration(1)) {
    // Every read logs "read" and answers the same configuration, so the count of "read" entries is
    // the count of reads the feature started.
    dependencies.configurationClient.configuration = [answer, log = calls](const KeyboardSummary&) {
      log->add("read");
      return answer;
    };
  }
  void stubActivations() {
    // Models a keyboard that only switches profiles. value() requires the intent to carry an
    // active profile. The answer is configuration()'s blocks with that profile active, so
    // activating 2 logs "activate 2" and answers a configuration whose active profile is 2.
    dependencies.configurationClient.applyIntent = [log = calls](const ConfigurationIntent& intent,
                                                                 const KeyboardSummary&) {
      const int profile = intent.activeProfile.value();
      log->add("activate " + std::to_string(profile));
      return KeyboardConfiguration::decode(profile, configuration().profiles);
    };
  }

  // The block must exist in `read`: the result of profile() is dereferenced without a check.
  static ProfileSettings storedSettings(const KeyboardConfiguration& read, int profile) {
    return read.profile(profile)->settings();
  }
};

// The first Task starts both loads. The first read selects the active profile, so configuration(1)
// gives selectedProfile 1 and an editor viewing that block. The second Task finds both loaded and
// expects no change, and the log shows that only one read ran.
TEST_F(ConfigurationLoadingTest, TaskReadsTheConfigurationAndThePresetsOnlyTheFirstTime) {
  stubReads();
  dependencies.presetClient.presets = [] { return std::vector<ProfilePreset>{}; };
  TestStore<CF> store(State(keyboard()), feature(), options());
  // Task itself only marks the presets loading; the configuration read comes through the Refresh
  // it sends back into the store.
  store.send(CF::Task{}, [](State& s) { s.presets = Presets::loading(); });
  store.receive<CF::Refresh>([](State& s) {
    s.configuration = Configuration::loading();
    s.configuration.generation = 1;
  });
  store.receive<CF::ConfigurationLoaded>([](State& s) {
    s.configuration = Configuration::loaded(configuration(1));
    s.selectedProfile = 1;
    s.editor = ProfileEditor::viewing(storedSettings(configuration(1), 1));
  });
  store.receive<CF::PresetsLoaded>([](State& s) { s.presets = Presets::loaded({}); });
  // No state change: with configuration and presets both loaded, a repeated Task starts nothing.
  store.send(CF::Task{});
  store.finish();
  EXPECT_EQ(calls->take(), std::vector<std::string>{"read"});
}

// Cancelled work has left the state loading, with a profile change buffered in pending. A new Task
// must start both reads over instead of waiting for results that will not come.
TEST_F(ConfigurationLoadingTest, AScreenThatReturnsReadsAgainWhatItsCancelledWorkLeftLoading) {
  stubReads();
  dependencies.presetClient.presets = [] { return std::vector<ProfilePreset>{}; };
  // The screen left while both reads ran: its work, the reads, was cancelled.
  State state(keyboard());
  state.configuration = Configuration::loading();
  state.configuration.generation = 1;
  state.configuration.pending = {ConfigurationChange::profile(block(2, settings()))};
  state.presets = Presets::loading();
  TestStore<CF> store(state, feature(), options());
  store.send(CF::Task{});
  // The generation moves from 1 to 2, so a late result of the cancelled read, tagged 1, no longer
  // matches.
  store.receive<CF::Refresh>([](State& s) { s.configuration.generation = 2; });
  store.receive<CF::ConfigurationLoaded>([](State& s) {
    // The block changed meanwhile is kept.
    s.configuration = Configuration::loaded(configuration(1).replacing(block(2, settings())));
    // Pending changes are folded into the read result and then cleared, so block 2 ends up as
    // synchronized, not as read.
    s.configuration.pending.clear();
    s.selectedProfile = 1;
    s.editor = ProfileEditor::viewing(storedSettings(configuration(1), 1));
  });
  store.receive<CF::PresetsLoaded>([](State& s) { s.presets = Presets::loaded({}); });
}

// An unknown model is rejected before any read: no read stub is installed, nothing is received,
// and Refresh sets the failed state directly.
TEST_F(ConfigurationLoadingTest, AKeyboardOutsideTheCatalogFailsWithoutARead) {
  TestStore<CF> store(State(keyboard(kUnknownModel)), feature(), options());
  store.send(CF::Refresh{}, [](State& s) {
    s.configuration = Configuration::failed(message(OrvaneError::unsupportedModel()));
  });
  EXPECT_EQ(*store.state().configuration.failureMessage(), "该型号尚未适配");
}

// The read stub throws, and the expected banner is built from deviceError()'s user-facing message,
// so the thrown I/O failure must present with that message. A loaded configuration stays as it
// was; only the banner and the generation change.
TEST_F(ConfigurationLoadingTest, AFailedRereadKeepsTheConfigurationAndShowsABanner) {
  dependencies.configurationClient.configuration =
      [](const KeyboardSummary&) -> KeyboardConfiguration {
    throw OrvaneError::ioFailed("键盘没有回应");
  };
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(CF::Refresh{}, [](State& s) { s.configuration.generation = 2; });
  store.receive<CF::ConfigurationLoaded>([](State& s) {
    s.banner = CF::Banner{"刷新失败：" + deviceError().userFacingMessage(), true};
  });

  // The first read failing shows the failure in place of the configuration.
  TestStore<CF> first(State(keyboard()), feature(), options());
  // With nothing loaded there is nothing to keep, so the failure replaces the loading state
  // instead of appearing in a banner.
  first.send(CF::Refresh{}, [](State& s) {
    s.configuration = Configuration::loading();
    s.configuration.generation = 1;
  });
  first.receive<CF::ConfigurationLoaded>(
      [](State& s) { s.configuration = Configuration::failed(deviceError().userFacingMessage()); });
}

// Two Refreshes in a row bump the generation to 2, then 3. The predicate accepts only the result
// tagged 3. The hand-sent result carries configuration, start revision and generation 2; 2 is
// older than 3, so nothing changes.
TEST_F(ConfigurationLoadingTest, ANewerReadReplacesTheOlderOneAndStaleResultsAreDropped) {
  stubReads(configuration(2));
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(CF::Refresh{}, [](State& s) { s.configuration.generation = 2; });
  store.send(CF::Refresh{}, [](State& s) { s.configuration.generation = 3; });
  // Only the second read's result arrives.
  store.receive<CF::ConfigurationLoaded>(
      [](const CF::ConfigurationLoaded& loaded) { return loaded.generation == 3u; },
      [](State& s) {
        // A re-read keeps the shown profile 0 instead of jumping to configuration(2)'s active
        // profile, and re-derives the editor from the new block 0.
        s.configuration = Configuration::loaded(configuration(2));
        s.editor = ProfileEditor::viewing(storedSettings(configuration(2), 0));
      });
  // A result of the first read, had it got through before it was cancelled.
  store.send(CF::ConfigurationLoaded{configuration(1), 0, 2});
  store.finish();
}

// During the first read, changes are buffered rather than applied: the revision becomes 1 and the
// change goes into pending. The loaded result is then configuration(0) with the buffered block 1
// in place of the one read.
TEST_F(ConfigurationLoadingTest, AProfileChangedDuringTheFirstReadIsPartOfItsResult) {
  stubReads(configuration(0));  // read before the change: profile 1 as it was
  ProfileSettings changed = settings();
  // Effect 0 differs from settings(), so the synchronized block can be told apart from the stored
  // one.
  changed.effect = 0;
  const ProfileConfig newer = block(1, changed);
  TestStore<CF> store(State(keyboard()), feature(), options());
  store.send(CF::Refresh{}, [](State& s) {
    s.configuration = Configuration::loading();
    s.configuration.generation = 1;
  });
  store.send(CF::ConfigurationSynchronized{keyboard().id, ConfigurationChange::profile(newer)},
             [&](State& s) {
               s.configuration.revision = 1;
               s.configuration.pending = {ConfigurationChange::profile(newer)};
             });
  store.receive<CF::ConfigurationLoaded>([&](State& s) {
    s.configuration = Configuration::loaded(configuration(0).replacing(newer));
    s.configuration.pending.clear();
    // The first load selects the active profile of what was read, 0 here, even though the change
    // touched profile 1.
    s.selectedProfile = 0;
    s.editor = ProfileEditor::viewing(storedSettings(configuration(0), 0));
  });
  EXPECT_EQ(store.state().configuration.value()->profile(1), newer);
}

// A whole configuration makes the running first read pointless. It becomes the loaded value at
// once, drops the buffered profile change and selects its active profile 2.
TEST_F(ConfigurationLoadingTest, AWholeConfigurationArrivingDuringTheFirstReadEndsTheRead) {
  stubReads(configuration(0));
  TestStore<CF> store(State(keyboard()), feature(), options());
  store.send(CF::Refresh{}, [](State& s) {
    s.configuration = Configuration::loading();
    s.configuration.generation = 1;
  });
  store.send(CF::ConfigurationSynchronized{keyboard().id,
                                           ConfigurationChange::profile(block(0, settings()))},
             [](State& s) {
               s.configuration.revision = 1;
               s.configuration.pending = {ConfigurationChange::profile(block(0, settings()))};
             });
  store.send(CF::ConfigurationSynchronized{keyboard().id,
                                           ConfigurationChange::configuration(configuration(2))},
             [](State& s) {
               // Each synchronization bumps the revision, to 1 and then 2, whether it is buffered
               // or applied.
               s.configuration.revision = 2;
               s.configuration = Configuration::loaded(configuration(2));
               s.configuration.pending.clear();
               s.selectedProfile = 2;
               s.editor = ProfileEditor::viewing(storedSettings(configuration(2), 2));
             });
  store.finish();  // the read was cancelled: its result never arrives
}

// The read's generation still matches (2), yet its result is dropped: it carries revision 0 while
// the state is at revision 1, so an outside change made after the read began wins.
TEST_F(ConfigurationLoadingTest, AReadOutrunByAnOutsideChangeLeavesTheChangeInPlace) {
  stubReads(configuration(0));
  ProfileSettings outside = settings();
  outside.speed = 4;
  const ProfileConfig changed = block(0, outside);
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(CF::Refresh{}, [](State& s) { s.configuration.generation = 2; });
  store.send(CF::ConfigurationSynchronized{keyboard().id, ConfigurationChange::profile(changed)},
             [&](State& s) {
               s.configuration.revision = 1;
               // With a configuration loaded, the change applies at once, and the editor, which
               // has no edits, simply views the new settings.
               s.configuration = Configuration::loaded(configuration(0).replacing(changed));
               s.editor = ProfileEditor::viewing(outside);
             });
  // The read started at revision 0: whatever it found is older.
  store.send(CF::ConfigurationLoaded{configuration(0), 0, 2});
  store.finish();
}

// An outside change rebases the draft. The stored settings become the outside ones and the draft
// keeps only the edited field: brightness 1 and colour {1,2,3} come from outside, while effect 0
// stays dirty.
TEST_F(ConfigurationLoadingTest, AnOutsideChangeOfTheShownProfileKeepsTheUnsavedEdits) {
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) { s.effect = 0; });
  ProfileSettings outside = settings();
  outside.brightness = 1;
  outside.color = LEDColor{1, 2, 3};
  TestStore<CF> store(state, feature(), options());
  store.send(
      CF::ConfigurationSynchronized{keyboard().id, ConfigurationChange::profile(block(0, outside))},
      [&](State& s) {
        s.configuration.revision = 1;
        s.configuration = Configuration::loaded(configuration(0).replacing(block(0, outside)));
        ProfileSettings draft = outside;
        draft.effect = 0;
        s.editor = ProfileEditor(
            ProfileEditor::Editing{outside, draft, {ProfileField::effect}, false, std::nullopt});
      });
}

// A save is in flight when the keyboard disappears. The stub's writes would succeed, yet no result
// may land, because the keyboard left first.
TEST_F(ConfigurationLoadingTest, LosingTheKeyboardAbandonsTheWriteAndKeepsTheDraft) {
  stubReads(configuration(0));
  dependencies.configurationClient.applyIntent = [](const ConfigurationIntent& intent,
                                                    const KeyboardSummary&) {
    return intent.applied(configuration());
  };
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) { s.brightness = 4; });
  const ProfileEditor edited = *state.editor;
  TestStore<CF> store(state, feature(), options());
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.savingPatch = ProfilePatch(edited.current(), {ProfileField::brightness});
    s.saveGeneration = 1;
    s.editor->beginSave({}, std::nullopt);
  });
  // A summary of nullopt is the keyboard going away. Every generation is bumped (read 1→2, save
  // 1→2, activation 0→1), and so is the revision, so any result still on its way is stale. The
  // save is abandoned and the edited draft returns.
  store.send(CF::KeyboardUpdated{std::nullopt}, [&](State& s) {
    s.isConnected = false;
    s.configuration.revision = 1;
    s.configuration.generation = 2;
    s.saveGeneration = 2;
    s.activationGeneration = 1;
    s.savingPatch.reset();
    s.editor = edited;
  });
  // Nothing reads or acts while the keyboard is away.
  store.send(CF::Refresh{});
  store.send(CF::ActivateProfile{1});
  // Generation 1 is the save that the disconnect cancelled, so its block is ignored.
  store.send(CF::SaveFinished{block(0, edited.current()), 1});

  // A changed summary of a present keyboard reads nothing; a returning
  // keyboard is read again, and the draft survives the new read.
  KeyboardSummary renamed = keyboard();
  renamed.product = "Renamed";
  // The same summary after an absence counts as a return and triggers a Refresh, with generation
  // 2→3.
  store.send(CF::KeyboardUpdated{keyboard()}, [](State& s) { s.isConnected = true; });
  store.receive<CF::Refresh>([](State& s) { s.configuration.generation = 3; });
  // No change: the read answers configuration(0) again, and the unsaved draft is kept over it.
  store.receive<CF::ConfigurationLoaded>();
  // For a keyboard that stayed connected, only the stored summary changes; no Refresh follows.
  store.send(CF::KeyboardUpdated{renamed}, [&](State& s) { s.keyboard = renamed; });
  store.finish();
}

// With unsaved edits, switching asks first through discardAlert. Dismissing only closes the alert.
// Confirming drops the draft and views profile 2's stored block.
TEST_F(ConfigurationLoadingTest, ChoosingAnotherProfileAsksBeforeDroppingEdits) {
  State edited = loadedState();
  edited.editor->update([](ProfileSettings& s) { s.speed = 4; });
  TestStore<CF> store(edited, feature(), options());
  // Choosing the shown profile is a no-op, with no alert even though there are edits.
  store.send(CF::SelectProfile{0});  // already shown
  store.send(CF::SelectProfile{2}, [](State& s) { s.alert = CF::discardAlert(2); });
  // "继续编辑" only closes the alert.
  store.send(CF::Alert{AlertDismissed{}}, [](State& s) { s.alert.reset(); });
  store.send(CF::SelectProfile{2}, [](State& s) { s.alert = CF::discardAlert(2); });
  store.send(CF::Alert{CF::AlertAction{CF::DiscardAndSelect{2}}}, [](State& s) {
    s.alert.reset();
    // saveGeneration goes from 0 to 1 although no write is running, so a save result from before
    // the discard could never land.
    s.saveGeneration = 1;
    s.selectedProfile = 2;
    s.editor = ProfileEditor::viewing(storedSettings(configuration(0), 2));
  });

  // Without edits the choice is immediate, also with the keyboard away.
  State away = loadedState();
  away.isConnected = false;
  TestStore<CF> second(away, feature(), options());
  // Selecting only changes what is shown, so it works without the keyboard when nothing would be
  // discarded.
  second.send(CF::SelectProfile{1}, [](State& s) {
    s.selectedProfile = 1;
    s.editor = ProfileEditor::viewing(storedSettings(configuration(0), 1));
  });
  // Before anything was read there is nothing to show.
  TestStore<CF> fresh(State(keyboard()), feature(), options());
  // Nothing has been read, so the selection is ignored.
  fresh.send(CF::SelectProfile{1});
}

// One activation runs at a time and one waits. ActivateProfile during a run only sets
// queuedActivation, and each later request overwrites it, so profile 2 is never written.
TEST_F(ConfigurationLoadingTest, ActivationsQueueBehindTheRunningOneAndTheNewestRequestWins) {
  stubActivations();
  TestStore<CF> store(loadedState(configuration(0)), feature(), options());
  store.send(CF::ActivateProfile{1}, [](State& s) {
    s.activatingProfile = 1;
    s.activationGeneration = 1;
  });
  store.send(CF::ActivateProfile{2}, [](State& s) { s.queuedActivation = 2; });
  // Profile 0 is active now, but it is queued anyway: once activation 1 completes, it will no
  // longer be active.
  store.send(CF::ActivateProfile{0}, [](State& s) { s.queuedActivation = 0; });
  store.send(CF::ActivateProfile{0});  // already queued last
  // A running activation counts as writing, even with no save.
  EXPECT_TRUE(store.state().isWriting());

  const auto switched = [](int profile) {
    return KeyboardConfiguration::decode(profile, configuration().profiles);
  };
  // Finishing activation 1 starts the queued one at once: activatingProfile becomes 0 and
  // activationGeneration 2. The banner numbers profiles from 1, so index 1 shows as 配置 2.
  store.receive<CF::ActivationFinished>([&](State& s) {
    s.configuration.revision = 1;
    s.configuration = Configuration::loaded(switched(1));
    s.banner = CF::Banner{"已切换到配置 2", false};
    s.queuedActivation.reset();
    s.activatingProfile = 0;
    s.activationGeneration = 2;
  });
  // Each completed activation is reported as a whole-configuration change, not as a single-profile
  // change.
  store.receive<CF::Delegate>([&](const CF::Delegate& delegate) {
    return delegate.action == CF::DelegateAction{CF::ConfigurationChanged{
                                  keyboard().id, ConfigurationChange::configuration(switched(1))}};
  });
  // The last activation clears activatingProfile. activationGeneration stays 2, since nothing new
  // started.
  store.receive<CF::ActivationFinished>([&](State& s) {
    s.configuration.revision = 2;
    s.configuration = Configuration::loaded(switched(0));
    s.banner = CF::Banner{"已切换到配置 1", false};
    s.activatingProfile.reset();
  });
  store.receive<CF::Delegate>();
  store.finish();
  // Only the first and the last request reached the keyboard.
  EXPECT_EQ(calls->take(), (std::vector<std::string>{"activate 1", "activate 0"}));
}

// A failed activation leaves the configuration untouched, shows the reason in a banner and sends a
// Refresh, so the shown active profile is read from the keyboard again.
TEST_F(ConfigurationLoadingTest, AFailedActivationShowsWhyAndReadsTheConfigurationAgain) {
  stubReads(configuration(0));
  dependencies.configurationClient.applyIntent =
      [](const ConfigurationIntent&, const KeyboardSummary&) -> KeyboardConfiguration {
    throw OrvaneError::ioFailed("键盘没有回应");
  };
  TestStore<CF> store(loadedState(configuration(0)), feature(), options());
  store.send(CF::ActivateProfile{2}, [](State& s) {
    s.activatingProfile = 2;
    s.activationGeneration = 1;
  });
  store.receive<CF::ActivationFinished>([](State& s) {
    s.activatingProfile.reset();
    s.banner = CF::Banner{"切换配置失败：" + deviceError().userFacingMessage(), true};
  });
  store.receive<CF::Refresh>([](State& s) { s.configuration.generation = 2; });
  // No change: the read answers the same configuration(0).
  store.receive<CF::ConfigurationLoaded>();
}

// Each case sends one activation, which must leave the state unchanged.
TEST_F(ConfigurationLoadingTest, ActivationsThatCannotApplyAreIgnored) {
  struct Case {
    std::string name;
    State state;
    int profile;
  };
  State away = loadedState();
  away.isConnected = false;
  // Index 3 is one past the last of the three profiles. The vendor-interface case passes false as
  // keyboard()'s second argument.
  const std::vector<Case> cases{
      {"the profile count", loadedState(), 3},
      {"a negative index", loadedState(), -1},
      {"the active profile", loadedState(configuration(1)), 1},
      {"a keyboard that is away", away, 1},
      {"no vendor interface", loadedState(configuration(), keyboard(kTarok75, false)), 1},
      {"a keyboard outside the catalog", State(keyboard(kUnknownModel)), 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TestStore<CF> store(test.state, feature(), options());
    store.send(CF::ActivateProfile{test.profile});
  }
}

// Edits alone do not count as writing; beginSave and activatingProfile do. State equality includes
// activatingProfile.
TEST(ConfigurationState, IsWritingWhileASaveOrAnActivationRuns) {
  State state = loadedState();
  EXPECT_FALSE(state.isWriting());
  state.editor->update([](ProfileSettings& s) { s.speed = 4; });
  EXPECT_FALSE(state.isWriting());
  state.editor->beginSave({}, std::nullopt);
  EXPECT_TRUE(state.isWriting());

  State activating(keyboard());
  activating.activatingProfile = 1;
  EXPECT_TRUE(activating.isWriting());
  EXPECT_NE(activating, State(keyboard()));
}

// When the configuration loses the shown profile, synchronizeEditor falls back to the active
// profile 1 and drops the draft, here a speed edit made on profile 2.
TEST(ConfigurationState, SynchronizingSelectsTheActiveProfileWhenTheShownOneIsGone) {
  State state = loadedState(configuration(1));
  state.select(2);
  state.editor->update([](ProfileSettings& s) { s.speed = 4; });
  KeyboardConfiguration smaller = KeyboardConfiguration::decode(1, {block(1, settings())});
  state.configuration = Configuration::loaded(smaller);
  state.synchronizeEditor();
  EXPECT_EQ(state.selectedProfile, 1);
  EXPECT_EQ(state.editor, ProfileEditor::viewing(settings()));
}

}  // namespace
}  // namespace orvane::testing::config
