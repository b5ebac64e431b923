/*
 * Exercises an editor that holds the stored settings as a base and, while anything differs or a
 * save is under way, an editing state with a draft, its dirty fields and an optional save context.
 * Edits go through update or setDraft, which clamp values and mark fields against the base.
 * beginSave yields a patch only when something is to be written and no save runs. finishSave,
 * failSave, rebase and discard then fold results back in, and edits made during a save are tracked
 * in the context's edited set.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "OrvaneFeatures/Configuration/ProfileEditor.hpp"

namespace orvane::testing::config {
namespace {

using Change = std::function<void(ProfileSettings&)>;

// Takes the settings by value, so the caller's copy is left alone and the changed copy is
// returned.
ProfileSettings with(ProfileSettings values, const Change& change) {
  change(values);
  return values;
}

// Reaches an editing state in one step without going through update; setDraft still clamps and
// marks dirty fields against the base.
ProfileEditor editing(const ProfileSettings& base, const ProfileSettings& draft) {
  ProfileEditor editor(base);
  editor.setDraft(draft);
  return editor;
}

TEST(ProfileEditor, AnEditIsClampedAndMarksExactlyTheFieldsThatDifferFromTheBase) {
  struct Case {
    std::string name;
    Change change;
    Change expectedDraft;  // applied to the base; nothing left means viewing
    Fields dirty;
  };
  // Every case starts from settings(). A clamped value that lands on the base's own value, as
  // sleep 400 clamped to 300, leaves nothing dirty and the editor viewing.
  const std::vector<Case> cases{
      {"brightness 4",
       [](auto& s) { s.brightness = 4; },
       [](auto& s) { s.brightness = 4; },
       {kBrightness}},
      {"brightness 9 stores 4",
       [](auto& s) { s.brightness = 9; },
       [](auto& s) { s.brightness = 4; },
       {kBrightness}},
      {"brightness -1 stores 0",
       [](auto& s) { s.brightness = -1; },
       [](auto& s) { s.brightness = 0; },
       {kBrightness}},
      {"sleep 10 s stores 30",
       [](auto& s) { s.sleepSeconds = 10; },
       [](auto& s) { s.sleepSeconds = 30; },
       {ProfileField::sleepSeconds}},
      {"sleep 0 s stays 0 (never)",
       [](auto& s) { s.sleepSeconds = 0; },
       [](auto& s) { s.sleepSeconds = 0; },
       {ProfileField::sleepSeconds}},
      {"sleep 400 s stores 300", [](auto& s) { s.sleepSeconds = 400; }, [](auto&) {}, {}},
      {"deep sleep 5 min stores 15",
       [](auto& s) { s.deepSleepMinutes = 5; },
       [](auto& s) { s.deepSleepMinutes = 15; },
       {ProfileField::deepSleepMinutes}},
      {"random colour leaves the colour",
       [](auto& s) { s.randomColor = true; },
       [](auto& s) { s.randomColor = true; },
       {ProfileField::randomColor}},
      {"the stored value again", [](auto& s) { s.brightness = 2; }, [](auto&) {}, {}},
  };
  // A fresh editor per case, so no case sees another's edits.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ProfileEditor editor(settings());  // brightness 2, sleep 300
    editor.update(test.change);
    EXPECT_EQ(editor.base(), settings());
    EXPECT_EQ(editor.current(), with(settings(), test.expectedDraft));
    EXPECT_EQ(editor.dirty(), test.dirty);
    // Outside a save the editor is viewing exactly when no field differs from the base.
    EXPECT_EQ(editor.isViewing(), test.dirty.empty());
    EXPECT_FALSE(editor.isSaving());
  }
}

TEST(ProfileEditor, ChangingAFieldAndBackEndsTheEditing) {
  ProfileEditor editor(settings());
  editor.update([](auto& s) { s.brightness = 4; });
  ASSERT_FALSE(editor.isViewing());
  editor.update([](auto& s) { s.brightness = 2; });
  // Comparing with viewing() shows the editing state is dropped entirely, not merely left with an
  // empty dirty set.
  EXPECT_EQ(editor, ProfileEditor::viewing(settings()));
}

TEST(ProfileEditor, ASaveWritesTheDirtyFieldsOnceAtATime) {
  ProfileEditor viewing(settings());
  // With nothing dirty there is nothing to write: no patch, and the editor stays unchanged.
  EXPECT_EQ(viewing.beginSave({}, std::nullopt), std::nullopt);
  EXPECT_EQ(viewing, ProfileEditor::viewing(settings()));

  const ProfileSettings draft = with(settings(), [](auto& s) {
    s.effect = 0;
    s.speed = 4;
  });
  ProfileEditor editor = editing(settings(), draft);
  const auto patch = editor.beginSave({}, std::nullopt);
  ASSERT_TRUE(patch);
  // The patch names only the dirty fields but carries the whole draft as its values.
  EXPECT_EQ(patch->fields, (Fields{kEffect, kSpeed}));
  EXPECT_EQ(patch->values, draft);
  ASSERT_NE(editor.saveContext(), nullptr);
  // The context records the submitted draft and starts with no fields edited since.
  EXPECT_EQ(*editor.saveContext(), (ProfileEditor::SaveContext{draft, {}}));
  EXPECT_TRUE(editor.isSaving());

  const ProfileEditor saving = editor;
  // A second save while one runs is refused even with fields and leaves the editor as it was.
  EXPECT_EQ(editor.beginSave({kBrightness}, std::nullopt), std::nullopt);
  EXPECT_EQ(editor, saving);
}

TEST(ProfileEditor, AQueuedSaveOnAViewingEditorKeepsTheFieldsEditedAfterItWasQueued) {
  // Queued: brightness 4 and speed 3; since then the speed went to 1.
  const ProfileSettings queuedValues = with(settings(), [](auto& s) {
    s.brightness = 4;
    s.speed = 3;
  });
  // The draft has brightness 4 and speed 1; saving it and finishing with what was submitted makes
  // that draft the base and leaves the editor viewing.
  ProfileEditor editor = editing(settings(), with(queuedValues, [](auto& s) { s.speed = 1; }));
  editor.beginSave({}, std::nullopt);
  editor.finishSave(editor.saveContext()->submitted);  // nothing changed during it

  // The first write stored only the brightness; the editor shows speed 1.
  const auto patch = editor.beginSave({kBrightness, kSpeed}, queuedValues);
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->fields, (Fields{kBrightness, kSpeed}));
  // Speed counts as edited because the shown speed 1 differs from the queued 3; brightness 4
  // matches and does not.
  EXPECT_EQ(editor.saveContext()->edited, Fields{kSpeed});
  editor.finishSave(queuedValues);
  EXPECT_EQ(editor.current().speed, 1);
  EXPECT_EQ(editor.dirty(), Fields{kSpeed});
  // The queued values become the base, so speed 1 against base 3 is dirty again.
  EXPECT_EQ(editor.base(), queuedValues);
}

TEST(ProfileEditor, AFieldSetBackDuringASaveStaysDirtyAgainstWhatWasWritten) {
  ProfileEditor editor = editing(settings(), with(settings(), [](auto& s) { s.brightness = 4; }));
  editor.beginSave({}, std::nullopt);
  editor.update([](auto& s) { s.brightness = 2; });
  ASSERT_NE(editor.editing(), nullptr);
  // Brightness 2 equals the base again, yet the editing state survives because the context still
  // lists brightness as edited.
  EXPECT_TRUE(editor.dirty().empty());
  EXPECT_TRUE(editor.isSaving());
  EXPECT_EQ(editor.saveContext()->edited, Fields{kBrightness});

  const ProfileSettings written = with(settings(), [](auto& s) { s.brightness = 4; });
  editor.finishSave(written);
  EXPECT_EQ(editor,
            ProfileEditor(ProfileEditor::Editing{written, settings(), {kBrightness}, false, {}}));
}

TEST(ProfileEditor, TheWrittenSettingsBecomeTheBaseAndEditsMadeMeanwhileSurvive) {
  const ProfileSettings draft = with(settings(), [](auto& s) { s.speed = 4; });
  {
    SCOPED_TRACE("the keyboard stored another speed, nothing was edited meanwhile");
    ProfileEditor editor = editing(settings(), draft);
    editor.beginSave({}, std::nullopt);
    const ProfileSettings written = with(settings(), [](auto& s) { s.speed = 3; });
    editor.finishSave(written);
    // With no edits meanwhile, the keyboard's speed 3 wins over the submitted 4 and the editor
    // falls back to viewing.
    EXPECT_EQ(editor, ProfileEditor::viewing(written));
  }
  {
    SCOPED_TRACE("the effect was changed during the save");
    ProfileEditor editor = editing(settings(), draft);
    editor.beginSave({}, std::nullopt);
    editor.update([](auto& s) { s.effect = 0; });
    // The effect edited during the save survives; the written draft becomes the base and only the
    // effect stays dirty.
    editor.finishSave(draft);
    EXPECT_EQ(editor.base(), draft);
    EXPECT_EQ(editor.current().effect, 0);
    EXPECT_EQ(editor.dirty(), Fields{kEffect});
    EXPECT_FALSE(editor.isSaving());
  }
}

TEST(ProfileEditor, AFailedSaveKeepsEveryChangeAndEndsTheSave) {
  ProfileEditor editor = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
  editor.beginSave({}, std::nullopt);
  editor.update([](auto& s) { s.effect = 0; });
  editor.failSave();
  EXPECT_EQ(editor.base(), settings());
  EXPECT_EQ(editor.current(), with(settings(), [](auto& s) {
              s.speed = 4;
              s.effect = 0;
            }));
  // Both the submitted speed and the meanwhile effect stay dirty, since the base never moved.
  EXPECT_EQ(editor.dirty(), (Fields{kEffect, kSpeed}));
  EXPECT_FALSE(editor.isSaving());
  EXPECT_EQ(editor.saveContext(), nullptr);

  // Every edit taken back during the failed save: nothing is left to show
  // but the base.
  ProfileEditor reverted = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
  reverted.beginSave({}, std::nullopt);
  reverted.update([](auto& s) { s.speed = 2; });
  reverted.failSave();
  // Speed 2 is the base's value, so after the failure nothing differs and the editor returns to
  // viewing.
  EXPECT_EQ(reverted, ProfileEditor::viewing(settings()));

  ProfileEditor idle = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
  const ProfileEditor before = idle;
  // failSave without a running save leaves the editor untouched.
  idle.failSave();
  EXPECT_EQ(idle, before);
}

TEST(ProfileEditor, ARebaseFollowsTheKeyboardInEveryUntouchedField) {
  const ProfileSettings draft = with(settings(), [](auto& s) { s.effect = 0; });
  {
    SCOPED_TRACE("the colour changed elsewhere");
    ProfileEditor editor = editing(settings(), draft);
    const ProfileSettings outside = with(settings(), [](auto& s) { s.color = LEDColor{1, 2, 3}; });
    editor.rebase(outside);
    EXPECT_EQ(editor.base(), outside);
    // The untouched colour follows the new base, while the edited effect keeps the draft's value.
    EXPECT_EQ(editor.current(), with(outside, [](auto& s) { s.effect = 0; }));
    EXPECT_EQ(editor.dirty(), Fields{kEffect});
  }
  {
    SCOPED_TRACE("the effect was set elsewhere to the draft's");
    ProfileEditor editor = editing(settings(), draft);
    editor.rebase(draft);
    // The rebased base now equals the draft, so nothing is dirty and the editor is viewing.
    EXPECT_EQ(editor, ProfileEditor::viewing(draft));
  }
  {
    SCOPED_TRACE("during a save the edited field stays, though it now matches");
    ProfileEditor editor = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
    editor.beginSave({}, std::nullopt);
    editor.update([](auto& s) { s.color = LEDColor{1, 2, 3}; });
    const auto context = *editor.saveContext();
    const ProfileSettings outside = with(settings(), [](auto& s) {
      s.speed = 4;
      s.color = LEDColor{1, 2, 3};
    });
    editor.rebase(outside);
    EXPECT_TRUE(editor.isSaving());
    // During a save a rebase leaves the save context as it was, so the later finish still sees
    // what was submitted and edited.
    EXPECT_EQ(*editor.saveContext(), context);
    EXPECT_TRUE(editor.dirty().empty());
    EXPECT_EQ(editor.current(), outside);
  }
}

TEST(ProfileEditor, DiscardReturnsToTheBaseAndSaveContextsTakePartInEquality) {
  ProfileEditor editor = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
  editor.beginSave({}, std::nullopt);
  editor.discard();
  // Discarding during a save also drops the save context.
  EXPECT_EQ(editor, ProfileEditor::viewing(settings()));

  const ProfileSettings draft = with(settings(), [](auto& s) { s.speed = 4; });
  const ProfileEditor without(ProfileEditor::Editing{settings(), draft, {kSpeed}, true, {}});
  const ProfileEditor with(ProfileEditor::Editing{
      settings(), draft, {kSpeed}, true, ProfileEditor::SaveContext{draft, {}}});
  // Equal drafts and dirty sets still compare unequal when only one has a save context.
  EXPECT_NE(without, with);
}

TEST(ProfileEditor, APresetCountsAsAnEditOfEveryFieldItChanges) {
  ProfileEditor editor = editing(settings(), with(settings(), [](auto& s) { s.speed = 4; }));
  editor.beginSave({}, std::nullopt);
  editor.setDraft(with(settings(), [](auto& s) {
    s.speed = 4;
    s.brightness = 9;
    s.color = LEDColor{1, 2, 3};
  }));
  // setDraft clamps like update: brightness 9 is stored as 4.
  EXPECT_EQ(editor.current().brightness, 4);
  // Only fields that the new draft changes relative to the draft before it are edited; speed was
  // already 4.
  EXPECT_EQ(editor.saveContext()->edited, (Fields{kBrightness, kColor}));
  // The dirty set is still measured against the base, so it includes speed as well.
  EXPECT_EQ(editor.dirty(), (Fields{kBrightness, kSpeed, kColor}));
}

}  // namespace
}  // namespace orvane::testing::config
