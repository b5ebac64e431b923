// Editing the draft and writing it: one write at a time, one queued patch
// that gathers fields, edits made during a write kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"

namespace orvane::testing::config {
namespace {

// The fixture's write stub logs each write with its profile and fields, so both the order and the
// content of the writes can be compared.
class ConfigurationSavingTest : public ConfigurationTest {
 protected:
  // Writes land on the stored blocks of configuration(), as a keyboard
  // would store them; each write is logged with its fields.
  void stubWrites() {
    dependencies.configurationClient.applyIntent = [log = calls](const ConfigurationIntent& intent,
                                                                 const KeyboardSummary&) {
      // Only the first patch is read, so each write is expected to target a single profile.
      const auto& [profile, patch] = *intent.patches.begin();
      std::string fields;
      // Fields are logged in the patch's own iteration order, for example "write 0 effect
      // brightness".
      for (ProfileField field : patch.fields) fields += " " + std::string(toString(field));
      log->add("write " + std::to_string(profile) + fields);
      // Each answer is configuration() with one block replaced, so a write never builds on an
      // earlier write's result.
      return configuration().replacing(written(profile, patch));
    };
  }
  // The block a keyboard would store is that profile's stored raw bytes with the patch applied;
  // the profile must exist in configuration().
  static ProfileConfig written(int profile, const ProfilePatch& patch) {
    ProfileConfig block;
    block.profile = profile;
    block.raw = configuration().profile(profile)->applying(patch);
    return block;
  }
  // Profile 0's stored settings, which the editor views again after a discard.
  static ProfileSettings stored() { return configuration().profile(0)->settings(); }

  // The change of one edit applied to the expected state's editor.
  static void edit(State& state, const CF::Edit& edit) {
    // Applies the Edit to the expected state the same way. Tests pass the clamped value here, for
    // example brightness(4) for a sent brightness(7).
    state.editor->update([&](ProfileSettings& s) { edit.apply(s); });
  }

  // Sets the brightness to 4 and saves it: the write runs (its result not
  // yet received). Gives the settings it writes.
  static ProfileSettings startBrightnessWrite(TestStore<CF>& store) {
    // The save covers brightness only, starts save generation 1 and marks the editor saving.
    store.send(CF::Edit::brightness(4), [](State& s) { edit(s, CF::Edit::brightness(4)); });
    const ProfileSettings draft = store.state().editor->current();
    store.send(CF::SaveTapped{}, [&](State& s) {
      s.savingPatch = ProfilePatch(draft, {kBrightness});
      s.saveGeneration = 1;
      s.editor->beginSave({}, std::nullopt);
    });
    return draft;
  }
};

// Out-of-range values are clamped: brightness 7 to 4, and sleepSeconds 10 to 30. Random colour
// leaves the stored colour untouched.
TEST_F(ConfigurationSavingTest, EditsChangeOnlyTheDraftAndAreClamped) {
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(CF::Edit::brightness(7), [](State& s) { edit(s, CF::Edit::brightness(4)); });
  EXPECT_EQ(store.state().editor->current().brightness, 4);
  store.send(CF::Edit::sleepSeconds(10), [](State& s) { edit(s, CF::Edit::sleepSeconds(30)); });
  store.send(CF::Edit::randomColor(true), [](State& s) { edit(s, CF::Edit::randomColor(true)); });
  EXPECT_EQ(store.state().editor->current().color, stored().color);

  // Back to the stored values: viewing again, and nothing to save.
  store.send(CF::Edit::brightness(1), [](State& s) { edit(s, CF::Edit::brightness(1)); });
  store.send(CF::Edit::sleepSeconds(300), [](State& s) { edit(s, CF::Edit::sleepSeconds(300)); });
  // Once every field matches its stored value again, the editor goes back to viewing, so the
  // following SaveTapped has nothing to write.
  store.send(CF::Edit::randomColor(false),
             [](State& s) { s.editor = ProfileEditor::viewing(stored()); });
  store.send(CF::SaveTapped{});

  // Nothing is edited while the keyboard is away.
  State away = loadedState();
  away.isConnected = false;
  TestStore<CF> second(away, feature(), options());
  // While the keyboard is away the edit is ignored.
  second.send(CF::Edit::brightness(3));
}

// The patch names just effect and brightness, the fields whose draft differs from the stored
// block.
TEST_F(ConfigurationSavingTest, ASaveWritesExactlyTheChangedFieldsAndReportsTheWrite) {
  stubWrites();
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(CF::Edit::effect(0), [](State& s) { edit(s, CF::Edit::effect(0)); });
  store.send(CF::Edit::brightness(3), [](State& s) { edit(s, CF::Edit::brightness(3)); });
  const ProfileSettings draft = store.state().editor->current();
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.savingPatch = ProfilePatch(draft, {kEffect, kBrightness});
    s.saveGeneration = 1;
    s.editor->beginSave({}, std::nullopt);
  });
  EXPECT_TRUE(store.state().isWriting());
  const ProfileConfig block = written(0, ProfilePatch(draft, {kEffect, kBrightness}));
  // A successful write bumps the revision, loads the configuration the keyboard answered, views
  // its block and shows a banner with the 1-based profile number.
  store.receive<CF::SaveFinished>([&](State& s) {
    s.configuration.revision = 1;
    s.configuration = Configuration::loaded(configuration().replacing(block));
    s.editor = ProfileEditor::viewing(block.settings());
    s.savingPatch.reset();
    s.banner = CF::Banner{"已写入配置 1", false};
  });
  // A write is reported as a single-profile change, not a whole-configuration one.
  store.receive<CF::Delegate>([&](const CF::Delegate& delegate) {
    return delegate.action == CF::DelegateAction{CF::ConfigurationChanged{
                                  keyboard().id, ConfigurationChange::profile(block)}};
  });
  store.finish();
  EXPECT_EQ(calls->take(), std::vector<std::string>{"write 0 effect brightness"});
}

// SaveTapped during a write queues a patch of the union of the running fields and the new dirty
// ones, here brightness and speed. Edits made after queueing, speed 1 and effect 0, stay in the
// draft only.
TEST_F(ConfigurationSavingTest, ASaveDuringAWriteQueuesTheUnionAndKeepsEditsMadeAfterQueueing) {
  stubWrites();
  TestStore<CF> store(loadedState(), feature(), options());
  const ProfileSettings first = startBrightnessWrite(store);
  store.send(CF::Edit::speed(3), [](State& s) { edit(s, CF::Edit::speed(3)); });
  const ProfileSettings queued = store.state().editor->current();
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.queuedSave = ProfilePatch(queued, {kBrightness, kSpeed});
  });
  // After queueing: the speed moves on and the effect changes.
  store.send(CF::Edit::speed(1), [](State& s) { edit(s, CF::Edit::speed(1)); });
  store.send(CF::Edit::effect(0), [](State& s) { edit(s, CF::Edit::effect(0)); });
  const ProfileSettings latest = store.state().editor->current();

  const ProfileConfig firstBlock = written(0, ProfilePatch(first, {kBrightness}));
  store.receive<CF::SaveFinished>([&](State& s) {
    s.configuration.revision = 1;
    s.configuration = Configuration::loaded(configuration().replacing(firstBlock));
    s.banner = CF::Banner{"已写入配置 1", false};
    // The queued write starts at once; what it stores is its patch over what
    // the first one stored, so the later speed and effect outlive it.
    const ProfileSettings submitted =
        ProfilePatch(queued, {kBrightness, kSpeed}).applied(firstBlock.settings());
    // The editor now compares the draft with what the queued write submits, its patch over
    // firstBlock: speed 3 there against 1 in the draft, plus effect 0. So effect and speed stay
    // dirty, with a save context for the running write.
    s.editor = ProfileEditor(
        ProfileEditor::Editing{firstBlock.settings(),
                               latest,
                               {kEffect, kSpeed},
                               true,
                               ProfileEditor::SaveContext{submitted, {kEffect, kSpeed}}});
    s.queuedSave.reset();
    s.savingPatch = ProfilePatch(queued, {kBrightness, kSpeed});
    // saveGeneration 2 tags the queued write, which is now running.
    s.saveGeneration = 2;
  });
  store.receive<CF::Delegate>();
  const ProfileConfig secondBlock = written(0, ProfilePatch(queued, {kBrightness, kSpeed}));
  store.receive<CF::SaveFinished>([&](State& s) {
    s.configuration.revision = 2;
    s.configuration = Configuration::loaded(configuration().replacing(secondBlock));
    // The second write stored speed 3, while the draft keeps speed 1 and effect 0, so the same two
    // fields stay dirty. The banner is left unchanged because its text would be the same.
    s.editor = ProfileEditor(ProfileEditor::Editing{
        secondBlock.settings(), latest, {kEffect, kSpeed}, false, std::nullopt});
    s.savingPatch.reset();
  });
  store.receive<CF::Delegate>();
  store.finish();
  EXPECT_EQ(calls->take(),
            (std::vector<std::string>{"write 0 brightness", "write 0 brightness speed"}));
  EXPECT_EQ(store.state().editor->current().speed, 1);
  EXPECT_EQ(store.state().editor->current().effect, 0);
}

// Tapping save while the draft equals the running write's target queues nothing. A speed edit made
// afterwards remains a dirty field once the write lands.
TEST_F(ConfigurationSavingTest, EditsMadeDuringAWriteStayUnsavedAfterIt) {
  stubWrites();
  TestStore<CF> store(loadedState(), feature(), options());
  const ProfileSettings first = startBrightnessWrite(store);
  // The draft equals what the running write will store: nothing to queue.
  store.send(CF::SaveTapped{});
  store.send(CF::Edit::speed(3), [](State& s) { edit(s, CF::Edit::speed(3)); });
  const ProfileConfig block = written(0, ProfilePatch(first, {kBrightness}));
  store.receive<CF::SaveFinished>([&](State& s) {
    s.configuration.revision = 1;
    s.configuration = Configuration::loaded(configuration().replacing(block));
    ProfileSettings draft = block.settings();
    draft.speed = 3;
    s.editor = ProfileEditor(
        ProfileEditor::Editing{block.settings(), draft, {kSpeed}, false, std::nullopt});
    s.savingPatch.reset();
    s.banner = CF::Banner{"已写入配置 1", false};
  });
  store.receive<CF::Delegate>();
  EXPECT_TRUE(store.state().saveBarPresentation().hasPendingEdits);
}

// On failure the editor returns to the exact draft from before the save, with no save running. The
// next SaveTapped therefore submits the same speed patch, under generation 2.
TEST_F(ConfigurationSavingTest, AFailedWriteKeepsTheDraftAndCanBeSavedAgain) {
  dependencies.configurationClient.applyIntent =
      [](const ConfigurationIntent&, const KeyboardSummary&) -> KeyboardConfiguration {
    throw OrvaneError::ioFailed("键盘没有回应");
  };
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) { s.speed = 4; });
  const ProfileEditor edited = *state.editor;
  TestStore<CF> store(state, feature(), options());
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.savingPatch = ProfilePatch(edited.current(), {kSpeed});
    s.saveGeneration = 1;
    s.editor->beginSave({}, std::nullopt);
  });
  store.receive<CF::SaveFinished>([&](State& s) {
    s.editor = edited;
    s.savingPatch.reset();
    s.banner = CF::Banner{"写入失败：" + deviceError().userFacingMessage(), true};
  });
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.savingPatch = ProfilePatch(edited.current(), {kSpeed});
    s.saveGeneration = 2;
    s.editor->beginSave({}, std::nullopt);
  });
  // The second failure leaves the banner as it was, since its text is the same.
  store.receive<CF::SaveFinished>([&](State& s) {
    s.editor = edited;
    s.savingPatch.reset();
  });
}

// Discarding during a write bumps saveGeneration, empties both the running and the queued patch,
// views the stored block and rereads. The hand-sent result of generation 1 is older than 2 and is
// dropped.
TEST_F(ConfigurationSavingTest, DiscardDuringAWriteDropsItsResultAndTheQueueAndRereads) {
  stubWrites();
  dependencies.configurationClient.configuration = [](const KeyboardSummary&) {
    return configuration();
  };
  TestStore<CF> store(loadedState(), feature(), options());
  const ProfileSettings first = startBrightnessWrite(store);
  store.send(CF::Edit::speed(3), [](State& s) { edit(s, CF::Edit::speed(3)); });
  store.send(CF::SaveTapped{}, [&](State& s) {
    s.queuedSave = ProfilePatch(s.editor->current(), {kBrightness, kSpeed});
  });
  store.send(CF::DiscardTapped{}, [](State& s) {
    s.saveGeneration = 2;
    s.savingPatch.reset();
    s.queuedSave.reset();
    s.editor = ProfileEditor::viewing(stored());
  });
  store.receive<CF::Refresh>([](State& s) { s.configuration.generation = 2; });
  // No change: the reread answers configuration(), which the discard already shows.
  store.receive<CF::ConfigurationLoaded>();
  // The cancelled write's result, had it been on its way, is stale.
  store.send(CF::SaveFinished{written(0, ProfilePatch(first, {kBrightness})), 1});
  store.finish();

  // Without a write in flight a discard only drops the draft.
  State edited = loadedState();
  edited.editor->update([](ProfileSettings& s) { s.speed = 4; });
  TestStore<CF> second(edited, feature(), options());
  // With no write to cancel, a discard still bumps saveGeneration but sends no Refresh.
  second.send(CF::DiscardTapped{}, [](State& s) {
    s.saveGeneration = 1;
    s.editor = ProfileEditor::viewing(stored());
  });
}

}  // namespace
}  // namespace orvane::testing::config
