/*
 * Tests VariantEditor, which keeps a saved FirmwareVariant as its base alongside an editable draft
 * of name and selections, and tracks the set of fields where the draft differs from the base.
 * Edits go through rename and select, and a save runs between beginSaving and endSaving, during
 * which the draft is frozen. discard, reset and rebase move the editor to a new base. Most checks
 * compare a whole editor with operator== against one freshly built from a variant, which shows an
 * edit sequence landed back in the viewing state. All cases share one cached definition whose
 * options supply the offered and stock values.
 */
#include <gtest/gtest.h>

#include "CustomFirmware/CustomFirmwareSamples.hpp"
#include "OrvaneFeatures/CustomFirmware/VariantEditor.hpp"

namespace orvane::testing::customfirmware {
namespace {

// Built once in a function-local static and handed out by reference, so every test reads the same
// definition object.
const FirmwareDefinition& tarok() {
  static const FirmwareDefinition value = definition();
  return value;
}
// Dereferences the lookup result directly, so it is only called with ids the sample definition
// offers: fnlock, debounce and glow.
const CustomizationOption& option(const char* id) { return *tarok().option(id); }

// The base most tests start from: id 1, one non-stock entry (fnlock on) and a fourth value that
// beginSaving must carry unchanged into the stored variant.
FirmwareVariant saved() { return variant(1, "日常", {{"fnlock", "on"}}, 0x1111AAAA); }

// Each row gives a draft name and selections and the exact dirty set that make must compute
// against saved(). Names differ on any difference beyond canonical equivalence, so a trailing
// blank or other letters count. Selections are compared key by key, so an added entry is dirty
// even when its value is the option's stock value (glow off).
TEST(VariantEditor, MakeMarksExactlyTheFieldsThatDiffer) {
  const FirmwareVariant base = saved();
  const struct {
    const char* label;
    std::string name;
    FirmwareSelections selections;
    std::set<VariantField> dirty;
  } cases[] = {
      {"nothing differs", "日常", {{"fnlock", "on"}}, {}},
      {"a trailing blank counts", "日常 ", {{"fnlock", "on"}}, {VariantField::name()}},
      {"letter case counts", "Daily", {{"fnlock", "on"}}, {VariantField::name()}},
      {"removed entry", "日常", {}, {VariantField::option("fnlock")}},
      {"new entry, even a stock value",
       "日常",
       {{"fnlock", "on"}, {"glow", "off"}},
       {VariantField::option("glow")}},
      {"other value", "日常", {{"fnlock", "off"}}, {VariantField::option("fnlock")}},
      {"name and an option",
       "x",
       {{"debounce", "fast"}, {"fnlock", "on"}},
       {VariantField::name(), VariantField::option("debounce")}},
  };
  for (const auto& c : cases) {
    // The last argument is the saving flag; with it false, isEditing must follow the dirty set
    // alone.
    const auto editor = VariantEditor::make(base, c.name, c.selections, false);
    EXPECT_EQ(editor.dirty(), c.dirty) << c.label;
    EXPECT_EQ(editor.isEditing(), !c.dirty.empty()) << c.label;
    // The base comes back as given, whatever the draft holds.
    EXPECT_EQ(editor.base(), base) << c.label;
  }
  // Saving keeps an editor editing even with nothing changed.
  EXPECT_TRUE(VariantEditor::make(base, "日常", base.selections, true).isEditing());
}

// The draft spells é as e plus a combining acute accent while the base uses the precomposed form;
// both normalize to the same text, so the editor is not editing. Plain "Cafe" drops the accent and
// is a change.
TEST(VariantEditor, NamesCompareByCanonicalEquivalence) {
  FirmwareVariant base = saved();
  base.name = "Caf\xC3\xA9";  // é precomposed
  EXPECT_FALSE(VariantEditor::make(base, "Cafe\xCC\x81", base.selections, false).isEditing());
  EXPECT_TRUE(VariantEditor::make(base, "Cafe", base.selections, false).isEditing());
}

// Renaming back to the base name removes the name from the dirty set, leaving an editor equal to
// one just built from saved().
TEST(VariantEditor, TypingTheSavedNameAgainReturnsToViewing) {
  VariantEditor editor(saved());
  editor.rename("日常2");
  EXPECT_EQ(editor.dirty(), std::set<VariantField>{VariantField::name()});
  EXPECT_EQ(editor.draft().name, "日常2");
  editor.rename("日常");
  EXPECT_EQ(editor, VariantEditor(saved()));
}

// Selecting an option's stock value deletes the key instead of storing the stock id. Here the base
// has no debounce entry, so fast then stock returns the editor to its starting state.
TEST(VariantEditor, ChoosingTheStockValueRemovesTheEntry) {
  VariantEditor editor(variant(2, "空", {}));
  editor.select("fast", option("debounce"));
  EXPECT_EQ(editor.draft().selections, (FirmwareSelections{{"debounce", "fast"}}));
  EXPECT_EQ(editor.selectedValue(option("debounce")).id, "fast");
  editor.select("stock", option("debounce"));
  EXPECT_EQ(editor, VariantEditor(variant(2, "空", {})));

  // A base holding a non-stock value: moving to stock removes the entry and is a change.
  VariantEditor edited(saved());
  // fnlock's stock value is off, so the base's on entry is removed and fnlock stays dirty because
  // the base had it.
  edited.select("off", option("fnlock"));
  EXPECT_TRUE(edited.draft().selections.empty());
  EXPECT_EQ(edited.dirty(), std::set<VariantField>{VariantField::option("fnlock")});

  // A value the option does not offer changes nothing.
  VariantEditor unchanged(saved());
  // maybe is not among fnlock's values, so the select is ignored and nothing becomes dirty.
  unchanged.select("maybe", option("fnlock"));
  EXPECT_EQ(unchanged, VariantEditor(saved()));
}

// selectedValue falls back to the option's stock value both for a stored id the option lacks
// (turbo reads as stock) and for a missing key (fnlock reads as off).
TEST(VariantEditor, SelectedValueReadsAnUnknownValueAsStock) {
  const VariantEditor editor(variant(2, "x", {{"debounce", "turbo"}}));
  EXPECT_EQ(editor.selectedValue(option("debounce")).id, "stock");
  EXPECT_EQ(editor.selectedValue(option("fnlock")).id, "off");
}

// beginSaving yields a variant only while editing and not already saving. While the flag is set,
// rename, select and removeUnknownSelections change nothing, which the copy taken before them
// proves. endSaving clears only the flag, so the draft and dirty set survive and the same edits
// can be saved again.
TEST(VariantEditor, SavingFreezesTheDraftUntilItEnds) {
  VariantEditor editor(saved());
  EXPECT_FALSE(editor.beginSaving()) << "nothing to save while viewing";
  editor.rename("周末");
  editor.select("fast", option("debounce"));
  const auto stored = editor.beginSaving();
  ASSERT_TRUE(stored);
  FirmwareVariant expected = saved();
  expected.name = "周末";
  // The stored selections merge the base's fnlock on with the newly chosen debounce fast.
  expected.selections = {{"debounce", "fast"}, {"fnlock", "on"}};
  EXPECT_EQ(*stored, expected) << "id, dates and built CRC stay the base's";
  EXPECT_TRUE(editor.isSaving());
  EXPECT_FALSE(editor.beginSaving()) << "a second save while one runs";

  const VariantEditor during = editor;
  editor.rename("别的");
  editor.select("slow", option("debounce"));
  editor.removeUnknownSelections(tarok());
  EXPECT_EQ(editor, during);

  // On an editor that is viewing, endSaving is a no-op, as checked at the end of this test.
  editor.endSaving();
  EXPECT_FALSE(editor.isSaving());
  EXPECT_EQ(editor.draft(), during.draft());
  EXPECT_EQ(editor.dirty(), during.dirty());
  EXPECT_TRUE(editor.beginSaving()) << "the same edits can be saved again";

  VariantEditor viewing(saved());
  viewing.endSaving();
  EXPECT_EQ(viewing, VariantEditor(saved()));
}

// discard returns to the base; reset replaces both base and draft with another variant and drops
// the pending rename.
TEST(VariantEditor, DiscardResetAndRebase) {
  VariantEditor editor(saved());
  editor.rename("周末");
  editor.discard();
  EXPECT_EQ(editor, VariantEditor(saved()));

  editor.rename("周末");
  editor.reset(variant(2, "夜间", {}));
  EXPECT_EQ(editor, VariantEditor(variant(2, "夜间", {})));

  // Rebase keeps the typed name and the dirty options (a removal included) and
  // takes everything else from the reloaded copy.
  VariantEditor rebased(variant(1, "日常", {{"fnlock", "on"}, {"glow", "on"}}));
  rebased.rename("周末");
  rebased.select("off", option("glow"));
  const FirmwareVariant reloaded =
      variant(1, "日常（新）", {{"fnlock", "on"}, {"glow", "on"}, {"debounce", "slow"}}, 0x22);
  // Worked case: the reloaded copy has fnlock on, glow on and debounce slow. glow was dirty as a
  // removal, so it is removed again, giving a draft of fnlock on and debounce slow. The renamed
  // name replaces the reloaded name, and the dirty set stays name plus glow.
  rebased.rebase(reloaded);
  EXPECT_EQ(rebased.base(), reloaded);
  EXPECT_EQ(rebased.draft(), (VariantDraft{"周末", {{"fnlock", "on"}, {"debounce", "slow"}}}));
  EXPECT_EQ(rebased.dirty(),
            (std::set<VariantField>{VariantField::name(), VariantField::option("glow")}));

  // Without edits it simply views the reloaded copy; a saving flag is kept.
  VariantEditor clean(saved());
  // With nothing dirty, rebase is the same as building an editor from the reloaded copy.
  clean.rebase(reloaded);
  EXPECT_EQ(clean, VariantEditor(reloaded));
  VariantEditor saving(saved());
  saving.rename("x");
  ASSERT_TRUE(saving.beginSaving());
  // A rebase during a save keeps the saving flag and the typed name.
  saving.rebase(reloaded);
  EXPECT_TRUE(saving.isSaving());
  EXPECT_EQ(saving.draft().name, "x");
}

// Three entries are dropped: gone (a key the definition lacks), debounce turbo (a value its option
// does not offer) and glow off (glow's stock value). Each dropped key becomes dirty, and only
// fnlock on stays. A draft holding only known non-stock entries is left untouched.
TEST(VariantEditor, RemovingUnknownSelectionsDropsUnknownAndStockEntries) {
  VariantEditor editor(
      variant(2, "x", {{"fnlock", "on"}, {"gone", "1"}, {"debounce", "turbo"}, {"glow", "off"}}));
  editor.removeUnknownSelections(tarok());
  EXPECT_EQ(editor.draft().selections, (FirmwareSelections{{"fnlock", "on"}}));
  EXPECT_EQ(editor.dirty(),
            (std::set<VariantField>{VariantField::option("debounce"), VariantField::option("glow"),
                                    VariantField::option("gone")}));
  VariantEditor clean(saved());
  clean.removeUnknownSelections(tarok());
  EXPECT_EQ(clean, VariantEditor(saved()));
}

// The name field and an option with an empty id must differ in both hash and equality, so the
// field's kind takes part in both and not just the option id.
TEST(VariantEditor, FieldsHashWithTheirKind) {
  const std::hash<VariantField> hash;
  EXPECT_EQ(hash(VariantField::name()), hash(VariantField::name()));
  EXPECT_NE(hash(VariantField::name()), hash(VariantField::option("")));
  EXPECT_NE(VariantField::name(), VariantField::option(""));
  EXPECT_EQ(VariantField::option("a"), VariantField::option("a"));
}

}  // namespace
}  // namespace orvane::testing::customfirmware
