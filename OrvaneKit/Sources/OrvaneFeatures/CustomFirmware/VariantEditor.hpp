#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"

namespace orvane {

// One editable field of a variant: its name, or the choice for one option.
struct VariantField {
  enum class Kind { name, option };

  Kind kind = Kind::name;
  // The option's id; empty for the name.
  std::string optionID;

  static VariantField name() { return {Kind::name, {}}; }
  static VariantField option(std::string id) { return {Kind::option, std::move(id)}; }

  friend bool operator==(const VariantField&, const VariantField&) = default;
  friend auto operator<=>(const VariantField&, const VariantField&) = default;
};

// The edited copy of a variant's name and choices. An option without an entry
// is at its stock value.
struct VariantDraft {
  std::string name;
  FirmwareSelections selections;

  friend bool operator==(const VariantDraft&, const VariantDraft&) = default;
};

// The edit state of the selected variant: the variant as last loaded or
// saved (the base), and while something differs from it the draft, the
// fields that differ and whether a save of the draft is running. Every edit
// recomputes the differing fields from scratch, so a draft edited back to the
// saved values is simply the base viewed again.
class VariantEditor {
 public:
  struct Viewing {
    FirmwareVariant base;
    friend bool operator==(const Viewing&, const Viewing&) = default;
  };
  struct Editing {
    FirmwareVariant base;
    VariantDraft draft;
    std::set<VariantField> dirty;
    bool isSaving = false;
    friend bool operator==(const Editing&, const Editing&) = default;
  };

  // Viewing `variant`.
  explicit VariantEditor(FirmwareVariant variant);

  // The editor for `base` with these draft values: the name is changed when it
  // is not canonically equivalent to the base's (no trimming: blanks and case
  // count), an option when its entry differs between the two selections
  // (present on one side only, or another value). Nothing changed and not
  // saving gives viewing.
  static VariantEditor make(const FirmwareVariant& base, std::string name,
                            FirmwareSelections selections, bool isSaving);

  const std::variant<Viewing, Editing>& value() const { return value_; }
  bool isEditing() const { return std::holds_alternative<Editing>(value_); }

  const FirmwareVariant& base() const;
  // The base's name and choices while viewing.
  VariantDraft draft() const;
  const std::set<VariantField>& dirty() const;
  // Editing with at least one changed field: unsaved changes.
  bool isDirty() const { return !dirty().empty(); }
  bool isSaving() const;
  // The base with the draft's name and choices; id, definition, dates and
  // built CRC stay the base's.
  FirmwareVariant variant() const;
  // The value the draft chooses for `option`; its stock value when the draft
  // has no entry or names a value the option does not offer.
  const OptionValue& selectedValue(const CustomizationOption& option) const;

  // The edits below do nothing while a save is running, so that the draft
  // being stored cannot change under it.
  void rename(std::string name);
  // Chooses the option's value `valueID` (nothing when the option has none):
  // its stock value removes the option's entry.
  void select(std::string_view valueID, const CustomizationOption& option);
  // Drops the entries the definition does not know and those holding a stock
  // value.
  void removeUnknownSelections(const FirmwareDefinition& definition);

  // Starts saving an editor with unsaved changes and gives the variant to
  // store; otherwise (viewing, unchanged, or already saving) nothing.
  std::optional<FirmwareVariant> beginSaving();
  // Ends a running save, keeping the draft so that it can be saved again.
  void endSaving();
  // Drops every edit: viewing the base.
  void discard();
  // Viewing `variant`, whatever the editor held.
  void reset(FirmwareVariant variant);
  // Takes a reloaded copy of the same variant as the new base, keeping the
  // user's unsaved changes on top of it and the saving flag.
  void rebase(const FirmwareVariant& reloaded);

  friend bool operator==(const VariantEditor&, const VariantEditor&) = default;

 private:
  explicit VariantEditor(std::variant<Viewing, Editing> value) : value_(std::move(value)) {}

  std::variant<Viewing, Editing> value_;
};

}  // namespace orvane

template <>
struct std::hash<orvane::VariantField> {
  std::size_t operator()(const orvane::VariantField& field) const noexcept {
    if (field.kind == orvane::VariantField::Kind::name) return 0;
    return std::hash<std::string>{}(field.optionID) * 31 + 1;
  }
};
