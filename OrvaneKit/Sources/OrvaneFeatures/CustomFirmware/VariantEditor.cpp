/*
 * Holds one variant, either viewed (the saved variant as it is) or edited (the saved base, a
 * draft, the set of fields that differ and a saving flag). Every edit rebuilds the whole editor
 * through make(), which recomputes the dirty set against the base and falls back to viewing when
 * nothing differs and no save runs, so an edit undone by hand leaves the editor clean. Edits are
 * refused while saving; beginSaving hands out the variant to store, and endSaving or rebase with
 * the stored result end it.
 */
#include "OrvaneFeatures/CustomFirmware/VariantEditor.hpp"

#include <utility>

#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

VariantEditor::VariantEditor(FirmwareVariant variant) : value_(Viewing{std::move(variant)}) {}

VariantEditor VariantEditor::make(const FirmwareVariant& base, std::string name,
                                  FirmwareSelections selections, bool isSaving) {
  std::set<VariantField> dirty;
  // Names are compared canonically, so the same text in another Unicode normal form is not a
  // change.
  if (!unicode::canonicallyEqual(name, base.name)) dirty.insert(VariantField::name());
  // Two passes: values changed or added in the draft, then options the draft dropped; base {a: x,
  // b: y} with draft {a: z} marks both a and b.
  for (const auto& [id, value] : selections) {
    const auto saved = base.selections.find(id);
    if (saved == base.selections.end() || saved->second != value) {
      dirty.insert(VariantField::option(id));
    }
  }
  for (const auto& [id, value] : base.selections) {
    if (!selections.contains(id)) dirty.insert(VariantField::option(id));
  }
  // A save in flight keeps the Editing case even when nothing differs, so its saving flag is not
  // lost.
  if (dirty.empty() && !isSaving) return VariantEditor(Viewing{base});
  return VariantEditor(Editing{base, VariantDraft{std::move(name), std::move(selections)},
                               std::move(dirty), isSaving});
}

const FirmwareVariant& VariantEditor::base() const {
  return std::visit([](const auto& state) -> const FirmwareVariant& { return state.base; }, value_);
}

VariantDraft VariantEditor::draft() const {
  if (const auto* editing = std::get_if<Editing>(&value_)) return editing->draft;
  return VariantDraft{base().name, base().selections};
}

const std::set<VariantField>& VariantEditor::dirty() const {
  // A static empty set, so the returned reference stays valid for a viewing editor.
  static const std::set<VariantField> none;
  if (const auto* editing = std::get_if<Editing>(&value_)) return editing->dirty;
  return none;
}

bool VariantEditor::isSaving() const {
  const auto* editing = std::get_if<Editing>(&value_);
  return editing != nullptr && editing->isSaving;
}

FirmwareVariant VariantEditor::variant() const {
  FirmwareVariant variant = base();
  if (const auto* editing = std::get_if<Editing>(&value_)) {
    variant.name = editing->draft.name;
    variant.selections = editing->draft.selections;
  }
  return variant;
}

const OptionValue& VariantEditor::selectedValue(const CustomizationOption& option) const {
  const VariantDraft current = draft();
  if (const auto entry = current.selections.find(option.id); entry != current.selections.end()) {
    if (const OptionValue* value = option.value(entry->second)) return *value;
  }
  return option.stockValue();
}

void VariantEditor::rename(std::string name) {
  // The early return means false is the right saving flag to pass on.
  if (isSaving()) return;
  *this = make(base(), std::move(name), draft().selections, false);
}

void VariantEditor::select(std::string_view valueID, const CustomizationOption& option) {
  const OptionValue* value = option.value(valueID);
  if (value == nullptr || isSaving()) return;
  VariantDraft current = draft();
  // Stock is stored as a missing entry, so choosing stock again matches a base without that entry
  // and the option stops being dirty.
  if (value->isStock) {
    current.selections.erase(option.id);
  } else {
    current.selections[option.id] = value->id;
  }
  *this = make(base(), std::move(current.name), std::move(current.selections), false);
}

void VariantEditor::removeUnknownSelections(const FirmwareDefinition& definition) {
  if (isSaving()) return;
  VariantDraft current = draft();
  *this = make(base(), std::move(current.name),
               definition.normalizedSelections(current.selections, true), false);
}

std::optional<FirmwareVariant> VariantEditor::beginSaving() {
  auto* editing = std::get_if<Editing>(&value_);
  // Nothing to save when viewing, already saving or unchanged; otherwise the draft applied to the
  // base is returned.
  if (editing == nullptr || editing->isSaving || editing->dirty.empty()) return std::nullopt;
  editing->isSaving = true;
  return variant();
}

void VariantEditor::endSaving() {
  if (auto* editing = std::get_if<Editing>(&value_)) editing->isSaving = false;
}

// Going back to Viewing also drops a saving flag.
void VariantEditor::discard() { value_ = Viewing{base()}; }

void VariantEditor::reset(FirmwareVariant variant) { value_ = Viewing{std::move(variant)}; }

// The reloaded variant becomes the base; each dirty field keeps the draft's value (or its absence)
// on top of it, every other field takes the reloaded value, and make() then clears the fields the
// reload already matches.
void VariantEditor::rebase(const FirmwareVariant& reloaded) {
  const VariantDraft current = draft();
  std::string name = reloaded.name;
  FirmwareSelections selections = reloaded.selections;
  for (const auto& field : dirty()) {
    if (field.kind == VariantField::Kind::name) {
      name = current.name;
    } else if (const auto entry = current.selections.find(field.optionID);
               entry != current.selections.end()) {
      selections[field.optionID] = entry->second;
    } else {
      selections.erase(field.optionID);
    }
  }
  *this = make(reloaded, std::move(name), std::move(selections), isSaving());
}

}  // namespace orvane
