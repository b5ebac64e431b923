/*
 * Drives the variant-editing half of the lab reducer through a TestStore. Each send gives an
 * action and the expected state change, each receive awaits an action fed back by an effect, and
 * finish checks that nothing is left running. The fixture builds an editing state, with an unsaved
 * rename, and a saving state on top of it. Each test stubs only the client members its effects
 * call: createVariant, deleteVariant or saveVariant.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"

namespace orvane::testing::customfirmware {
namespace {

class CustomFirmwareEditing : public CustomFirmwareTest {
 protected:
  // Renaming the loaded state's editor gives it an unsaved edit, which several guards and the
  // discard alert depend on.
  static State editing() {
    State state = loadedState();
    state.editor->rename("日常 改");
    return state;
  }
  static State saving() {
    State state = editing();
    // Checked here so a state that cannot start saving fails the test instead of quietly handing
    // back a non-saving state.
    EXPECT_TRUE(state.editor->beginSaving());
    return state;
  }
};

// Every action of the editing half whose guard fails changes nothing and
// starts nothing (an effect would call an unimplemented client member).
TEST_F(CustomFirmwareEditing, GuardsRefuseWithoutChangeOrEffect) {
  State working = loadedState();
  // A flashing phase stands for a firmware write in progress.
  working.phase = Phase::flashing(3, 9, 30);
  State workingEditing = editing();
  workingEditing.phase = Phase::preparing();
  State noDefinition = loadedState();
  // An ID that the loaded catalog does not name, so the reducer finds no definition.
  noDefinition.definitionID = "other-0100";
  State noEditor = loadedState();
  // Clearing the selection also leaves no editor, so one state serves both the no-editor and the
  // no-selection cases.
  noEditor.select(std::nullopt);
  State noSelection = noEditor;

  // Each case pairs a state with an action its guards refuse; duplicates of a state cover separate
  // guards, such as saving and writing.
  const struct {
    const char* label;
    State state;
    Lab::Action action;
  } cases[] = {
      {"select while writing", working, Lab::SelectVariant{uuid(2)}},
      {"select the selected one", loadedState(), Lab::SelectVariant{uuid(1)}},
      {"select the selected one with unsaved edits", editing(), Lab::SelectVariant{uuid(1)}},
      {"select none when none is selected", noSelection, Lab::SelectVariant{std::nullopt}},
      {"new without a definition", noDefinition, Lab::NewVariantTapped{}},
      {"new while writing", working, Lab::NewVariantTapped{}},
      {"new while saving", saving(), Lab::NewVariantTapped{}},
      {"duplicate without an editor", noEditor, Lab::DuplicateVariantTapped{}},
      {"duplicate while saving", saving(), Lab::DuplicateVariantTapped{}},
      {"duplicate while writing", working, Lab::DuplicateVariantTapped{}},
      {"delete without a selection", noSelection, Lab::DeleteVariantTapped{}},
      {"delete while writing", working, Lab::DeleteVariantTapped{}},
      {"rename while writing", working, Lab::NameChanged{"x"}},
      {"rename without an editor", noEditor, Lab::NameChanged{"x"}},
      {"rename while saving", saving(), Lab::NameChanged{"x"}},
      {"option while writing", working, Lab::OptionChanged{"glow", "on"}},
      {"option without a definition", noDefinition, Lab::OptionChanged{"glow", "on"}},
      {"unknown option", loadedState(), Lab::OptionChanged{"turbo", "on"}},
      {"unknown value", loadedState(), Lab::OptionChanged{"glow", "blue"}},
      {"option without an editor", noEditor, Lab::OptionChanged{"glow", "on"}},
      {"option while saving", saving(), Lab::OptionChanged{"glow", "on"}},
      {"remove unknown while writing", workingEditing, Lab::RemoveUnknownSelectionsTapped{}},
      {"remove unknown without a definition", noDefinition, Lab::RemoveUnknownSelectionsTapped{}},
      {"remove unknown without an editor", noEditor, Lab::RemoveUnknownSelectionsTapped{}},
      {"remove unknown with nothing unknown", loadedState(), Lab::RemoveUnknownSelectionsTapped{}},
      {"save while writing", workingEditing, Lab::SaveTapped{}},
      {"save without a definition", noDefinition, Lab::SaveTapped{}},
      {"save without an editor", noEditor, Lab::SaveTapped{}},
      {"save an unedited variant", loadedState(), Lab::SaveTapped{}},
      {"save while saving", saving(), Lab::SaveTapped{}},
      {"discard without an editor", noEditor, Lab::DiscardTapped{}},
      {"discard with nothing to discard", loadedState(), Lab::DiscardTapped{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(c.state, lab());
    // A send without an expected change asserts that the state stays equal, and finish fails if
    // any effect was started.
    store.send(c.action);
    store.finish();
  }
}

TEST_F(CustomFirmwareEditing, EditsFollowTheBaseAndFallBackToViewing) {
  TestStore<Lab> store(loadedState(), lab());
  // The name differs from the saved one by a trailing blank, and the editor still counts that as
  // dirty.
  store.send(Lab::NameChanged{"日常 "}, [](State& s) { s.editor->rename("日常 "); });
  EXPECT_TRUE(store.state().editor->isDirty()) << "a trailing blank is a change";
  // Typing the saved name again brings the editor back to a clean copy of the base.
  store.send(Lab::NameChanged{"日常"}, [](State& s) { s.editor->reset(library().variants[0]); });
  // Choosing the stock value of an option the base sets removes its entry.
  store.send(Lab::OptionChanged{"fnlock", "off"}, [](State& s) {
    // Removing the fnlock entry leaves the draft with no selections while the base keeps fnlock
    // on.
    s.editor = VariantEditor::make(library().variants[0], "日常", {}, false);
  });
  // Picking on again restores the base's entry and with it a clean editor.
  store.send(Lab::OptionChanged{"fnlock", "on"},
             [](State& s) { s.editor->reset(library().variants[0]); });
  // The stock value of an option the base leaves alone changes nothing.
  store.send(Lab::OptionChanged{"glow", "off"});
}

TEST_F(CustomFirmwareEditing, UnknownSelectionsAreDroppedOnlyWhenAsked) {
  Lab::Library withUnknown = library();
  // turbo is an option the definition lacks, so it counts as unknown and blocks installing.
  withUnknown.variants[0].selections = {{"fnlock", "on"}, {"turbo", "1"}};
  State initial = loadedState();
  initial.library = Loadable<Lab::Library>::loaded(withUnknown);
  initial.select(uuid(1));
  EXPECT_EQ(initial.unknownSelections(), std::vector<std::string>{"turbo"});
  EXPECT_FALSE(initial.canInstall());
  TestStore<Lab> store(initial, lab());
  store.send(Lab::RemoveUnknownSelectionsTapped{}, [&](State& s) {
    // Only the unknown entry goes; the known fnlock selection stays in the draft.
    s.editor = VariantEditor::make(withUnknown.variants[0], "日常", {{"fnlock", "on"}}, false);
  });
  // The removal is an unsaved edit of the dropped option alone.
  EXPECT_EQ(store.state().editor->dirty(), std::set<VariantField>{VariantField::option("turbo")});
}

TEST_F(CustomFirmwareEditing, ChoosingAnotherVariantWithUnsavedEditsAsksFirst) {
  TestStore<Lab> store(editing(), lab());
  // With unsaved edits, selecting none raises a discard alert that carries the target, here no
  // variant.
  store.send(Lab::SelectVariant{std::nullopt},
             [](State& s) { s.alert = Lab::discardAlert(std::nullopt); });
  // Continuing to edit closes the alert and changes nothing else.
  store.send(Lab::Alert{AlertDismissed{}}, [](State& s) { s.alert.reset(); });
  store.send(Lab::SelectVariant{uuid(2)}, [](State& s) { s.alert = Lab::discardAlert(uuid(2)); });
  // Confirming discards the edits, clears the alert and selects the carried target.
  store.send(Lab::Alert{Lab::AlertAction{Lab::DiscardAndSelect{uuid(2)}}}, [](State& s) {
    s.alert.reset();
    s.select(uuid(2));
  });
  // Without unsaved edits the choice is made at once; confirming "none" leaves none.
  store.send(Lab::SelectVariant{uuid(1)}, [](State& s) { s.select(uuid(1)); });
  store.send(Lab::NameChanged{"x"}, [](State& s) { s.editor->rename("x"); });
  store.send(Lab::SelectVariant{std::nullopt},
             [](State& s) { s.alert = Lab::discardAlert(std::nullopt); });
  store.send(Lab::Alert{Lab::AlertAction{Lab::DiscardAndSelect{std::nullopt}}}, [](State& s) {
    s.alert.reset();
    s.select(std::nullopt);
  });
  EXPECT_FALSE(store.state().editor);
  // A variant of another definition is selected without an editor.
  store.send(Lab::SelectVariant{uuid(3)}, [](State& s) { s.selectedVariantID = uuid(3); });
  EXPECT_FALSE(store.state().editor);
}

TEST_F(CustomFirmwareEditing, NewVariantsGetTheNextFreeNameAndAreSelected) {
  client.createVariant = [](const std::string& name, const FirmwareDefinition& definition,
                            const std::optional<FirmwareVariant>& source) {
    // Two variants exist, so the next free generated name is used; a new variant has no source to
    // copy.
    EXPECT_EQ(name, "方案 3");
    EXPECT_EQ(definition.id, "tarok75-0117");
    EXPECT_FALSE(source);
    return variant(9, name, {});
  };
  State initial = loadedState();
  initial.notice = "旧的错误";
  TestStore<Lab> store(initial, lab());
  // Sending the action clears any old notice before the create effect runs.
  store.send(Lab::NewVariantTapped{}, [](State& s) { s.notice.reset(); });
  store.receive<Lab::VariantCreated>([](State& s) {
    // The created variant is inserted into the list and selected, which also builds its editor.
    s.upsertVariant(variant(9, "方案 3", {}));
    s.select(uuid(9));
  });
  store.finish();
}

TEST_F(CustomFirmwareEditing, ADuplicateCopiesTheSavedVariantAndKeepsUnsavedEditsChosen) {
  client.createVariant = [](const std::string& name, const FirmwareDefinition&,
                            const std::optional<FirmwareVariant>& source) {
    EXPECT_EQ(name, "日常 副本");
    // The copy is made from the saved variant, so the rename in the draft does not reach it.
    EXPECT_EQ(source, library().variants[0]) << "the saved variant, not the draft";
    return variant(9, name, source->selections, source->builtCRC);
  };
  TestStore<Lab> store(editing(), lab());
  store.send(Lab::DuplicateVariantTapped{});
  // The edited variant stays chosen; the copy is only added to the list.
  store.receive<Lab::VariantCreated>([](State& s) {
    s.upsertVariant(variant(9, "日常 副本", {{"fnlock", "on"}}, 0x1111AAAA));
  });
  store.finish();
}

TEST_F(CustomFirmwareEditing, ACreatedVariantWithoutALoadedLibraryIsSelectedWithoutAnEditor) {
  client.createVariant = [](const std::string& name, const FirmwareDefinition&,
                            const std::optional<FirmwareVariant>&) { return variant(9, name, {}); };
  State initial = loadedState();
  initial.library = Loadable<Lab::Library>::failed("x");
  initial.select(std::nullopt);
  TestStore<Lab> store(initial, lab());
  store.send(Lab::NewVariantTapped{});
  // With no loaded library there is no list to insert into, so only the ID is selected.
  store.receive<Lab::VariantCreated>([](State& s) { s.selectedVariantID = uuid(9); });
  store.finish();
}

TEST_F(CustomFirmwareEditing, AFailedCreateShowsItsError) {
  client.createVariant = [](const std::string&, const FirmwareDefinition&,
                            const std::optional<FirmwareVariant>&) -> FirmwareVariant {
    // A thrown client error arrives as a failed VariantCreated, and its message becomes the
    // notice.
    throw CustomFirmwareError::invalidVariant("name");
  };
  TestStore<Lab> store(loadedState(), lab());
  store.send(Lab::NewVariantTapped{});
  store.receive<Lab::VariantCreated>([](State& s) { s.notice = "方案名称不能为空"; });
  store.finish();
}

TEST_F(CustomFirmwareEditing, DeletingAsksThenRemovesAndSelectsTheFirstRemaining) {
  client.deleteVariant = [](const UUID& id) { EXPECT_EQ(id, uuid(1)); };
  TestStore<Lab> store(editing(), lab());
  // The saved name, not the draft's; no discard confirmation for the edits.
  store.send(Lab::DeleteVariantTapped{},
             [](State& s) { s.alert = Lab::deleteAlert(uuid(1), "日常"); });
  // Confirming only clears the alert here; the deletion runs as an effect.
  store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmDelete{uuid(1)}}},
             [](State& s) { s.alert.reset(); });
  store.receive<Lab::VariantDeleted>([](State& s) {
    Lab::Library remaining = library();
    remaining.variants.erase(remaining.variants.begin());
    s.library = Loadable<Lab::Library>::loaded(remaining);
    // The deleted variant leaves the list, and the first remaining one, variant 2, is selected.
    s.select(uuid(2));
  });
  store.finish();
}

TEST_F(CustomFirmwareEditing, DeletingWithoutALoadedLibraryLeavesNothingChosen) {
  State initial = loadedState();
  initial.library = Loadable<Lab::Library>::loading();
  initial.selectedVariantID = uuid(1);
  initial.editor.reset();
  TestStore<Lab> store(initial, lab());
  // Without a loaded library no name is known, so the alert title embeds an empty name.
  store.send(Lab::DeleteVariantTapped{}, [](State& s) { s.alert = Lab::deleteAlert(uuid(1), ""); });
  EXPECT_EQ(store.state().alert->title, "删除方案「」？");
  // The deleted variant was selected, so the selection is cleared; there is no list to pick
  // another from.
  store.send(Lab::VariantDeleted{uuid(1)}, [](State& s) { s.selectedVariantID.reset(); });
  // A failed delete changes only the notice.
  store.send(Lab::VariantDeleted{Error(OrvaneError::storage("只读"))},
             [](State& s) { s.notice = "读写本地文件失败：只读"; });
}

TEST_F(CustomFirmwareEditing, SavingStoresTheDraftAndShowsTheSavedVariant) {
  FirmwareVariant stored = library().variants[0];
  stored.name = "日常 改";
  stored.builtCRC = 0x2222BBBB;
  client.saveVariant = [&](const FirmwareVariant& variant, const FirmwareDefinition& definition,
                           const std::optional<FirmwarePackage>& stock) {
    EXPECT_EQ(variant.name, "日常 改");
    EXPECT_EQ(definition.id, "tarok75-0117");
    // The loaded stock package is passed along with the draft and its definition.
    EXPECT_EQ(stock, stockPackage());
    return stored;
  };
  State initial = editing();
  initial.notice = "旧的错误";
  TestStore<Lab> store(initial, lab());
  // SaveTapped puts the editor into saving and clears the old notice.
  store.send(Lab::SaveTapped{}, [](State& s) {
    ASSERT_TRUE(s.editor->beginSaving());
    s.notice.reset();
  });
  store.receive<Lab::VariantSaved>([&](State& s) {
    s.upsertVariant(stored);
    // The editor is rebuilt from what the client returned, including its new CRC, rather than from
    // the draft.
    s.editor.emplace(stored);
  });
  store.finish();
}

TEST_F(CustomFirmwareEditing, SavingWithoutTheStockImagePassesNoPackage) {
  client.saveVariant = [](const FirmwareVariant& variant, const FirmwareDefinition&,
                          const std::optional<FirmwarePackage>& stock) {
    // The stock image failed to load, so no package is passed.
    EXPECT_FALSE(stock);
    return variant;
  };
  State initial = editing();
  initial.stock = Loadable<FirmwarePackage>::failed("x");
  TestStore<Lab> store(initial, lab());
  store.send(Lab::SaveTapped{}, [](State& s) { ASSERT_TRUE(s.editor->beginSaving()); });
  store.receive<Lab::VariantSaved>([](State& s) {
    FirmwareVariant saved = library().variants[0];
    saved.name = "日常 改";
    s.upsertVariant(saved);
    s.editor.emplace(saved);
  });
  store.finish();
}

TEST_F(CustomFirmwareEditing, AFailedSaveKeepsTheDraftForAnotherTry) {
  client.saveVariant = [](const FirmwareVariant& variant, const FirmwareDefinition&,
                          const std::optional<FirmwarePackage>&) -> FirmwareVariant {
    throw CustomFirmwareError::variantDefinitionMismatch(variant.name, "tarok75-0117");
  };
  TestStore<Lab> store(editing(), lab());
  store.send(Lab::SaveTapped{}, [](State& s) { ASSERT_TRUE(s.editor->beginSaving()); });
  store.receive<Lab::VariantSaved>([](State& s) {
    // The save ends but the draft stays, so it can be saved again.
    s.editor->endSaving();
    s.notice = "方案「日常 改」属于另一个固件版本";
  });
  EXPECT_TRUE(store.state().editor->isDirty());
  store.finish();
}

TEST_F(CustomFirmwareEditing, ALateFailureOfOneVariantsSaveNeverEndsAnothersSave) {
  // "夜间" is being saved when the failure of an earlier save of "日常" arrives.
  State initial = loadedState();
  initial.select(uuid(2));
  initial.editor->rename("夜间 改");
  ASSERT_TRUE(initial.editor->beginSaving());
  TestStore<Lab> store(initial, lab());
  // The failure names variant 1 while variant 2's editor is saving; only the notice changes.
  store.send(Lab::VariantSaved{uuid(1), Error(OrvaneError::storage("满"))},
             [](State& s) { s.notice = "读写本地文件失败：满"; });
  // Variant 2's save keeps running after the failure of variant 1's save.
  EXPECT_TRUE(store.state().editor->isSaving());
  // A success of another variant updates the list and leaves the editor alone.
  FirmwareVariant other = library().variants[0];
  other.name = "日常 新";
  // A result for another variant only updates its entry in the list.
  store.send(Lab::VariantSaved{uuid(1), other}, [&](State& s) { s.upsertVariant(other); });
  // Its own failure ends its save.
  store.send(Lab::VariantSaved{uuid(2), Error(OrvaneError::storage("满"))},
             [](State& s) { s.editor->endSaving(); });
}

TEST_F(CustomFirmwareEditing, DiscardingDuringASaveShowsTheSavedVariantOnceItArrives) {
  State initial = saving();
  TestStore<Lab> store(initial, lab());
  // Discarding during a save reverts the draft while the save goes on.
  store.send(Lab::DiscardTapped{}, [](State& s) { s.editor->discard(); });
  FirmwareVariant saved = library().variants[0];
  saved.name = "日常 改";
  store.send(Lab::VariantSaved{uuid(1), saved}, [&](State& s) {
    s.upsertVariant(saved);
    // When the save result arrives, the editor shows the saved variant, not the discarded draft.
    s.editor.emplace(saved);
  });
}

TEST_F(CustomFirmwareEditing, ResultsAndConfirmationsAreHandledDuringAWrite) {
  State initial = loadedState();
  initial.phase = Phase::waitingForReboot();
  initial.alert = Lab::deleteAlert(uuid(9), "新");
  client.deleteVariant = [](const UUID&) {};
  TestStore<Lab> store(initial, lab());
  // A create result during a write is still applied and selected.
  store.send(Lab::VariantCreated{variant(9, "新", {})}, [](State& s) {
    s.upsertVariant(variant(9, "新", {}));
    s.select(uuid(9));
  });
  // A delete confirmation during a write still starts the deletion.
  store.send(Lab::Alert{Lab::AlertAction{Lab::ConfirmDelete{uuid(9)}}},
             [](State& s) { s.alert.reset(); });
  store.receive<Lab::VariantDeleted>([](State& s) {
    s.library = Loadable<Lab::Library>::loaded(library());
    // Removing variant 9 leaves the original list, and its first variant is selected.
    s.select(uuid(1));
  });
  store.finish();
}

}  // namespace
}  // namespace orvane::testing::customfirmware
