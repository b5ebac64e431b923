#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// The edit state of the profile shown in the configuration editor: the
// profile as the keyboard stores it (the base), the user's draft, the fields
// in which the two differ and the write in flight. It decides which fields
// count as changed, which fields a save writes, and how the draft survives
// the end of a write and changes made elsewhere, so that an edit made while a
// write runs is never lost and an untouched field is never written.
//
// A plain value; every operation is a pure function of it and its arguments.
// Kept by every operation:
// - while editing, `dirty` is exactly the set of fields in which base and
//   draft differ;
// - a save context exists exactly while a save is in flight;
// - a draft made by an edit or a preset is clamped;
// - the editor is viewing exactly when nothing is dirty and no save is in
//   flight, except right after beginSave (a save in flight with nothing
//   dirty).
class ProfileEditor {
 public:
  // What a write in flight will store and what changed in the draft since it
  // started: those fields keep their draft values when it ends.
  struct SaveContext {
    ProfileSettings submitted;
    ProfileFieldSet edited;
    friend bool operator==(const SaveContext&, const SaveContext&) = default;
  };
  struct Viewing {
    ProfileSettings base;
    friend bool operator==(const Viewing&, const Viewing&) = default;
  };
  struct Editing {
    ProfileSettings base;
    ProfileSettings draft;
    ProfileFieldSet dirty;
    bool isSaving = false;
    std::optional<SaveContext> saveContext;
    friend bool operator==(const Editing&, const Editing&) = default;
  };
  using Case = std::variant<Viewing, Editing>;

  // Viewing the stored settings of a profile.
  explicit ProfileEditor(ProfileSettings base) : case_(Viewing{base}) {}
  explicit ProfileEditor(Editing editing) : case_(std::move(editing)) {}
  static ProfileEditor viewing(ProfileSettings base) { return ProfileEditor(base); }

  const Case& state() const { return case_; }
  bool isViewing() const { return std::holds_alternative<Viewing>(case_); }
  // The editing case, or null while viewing.
  const Editing* editing() const { return std::get_if<Editing>(&case_); }

  const ProfileSettings& base() const;
  // The draft while editing, the base while viewing.
  const ProfileSettings& current() const;
  // Empty while viewing.
  ProfileFieldSet dirty() const;
  bool isSaving() const;
  bool hasChanges() const { return !dirty().empty(); }
  const SaveContext* saveContext() const;

  // Applies `change` to the shown settings, clamps the result and recomputes
  // what is dirty; during a save the fields the change touched join its
  // edited set.
  void update(const std::function<void(ProfileSettings&)>& change);
  // As update, with `settings` (clamped) as the new shown settings: a loaded
  // preset counts as an edit of every field in which it differs from what
  // was shown.
  void setDraft(const ProfileSettings& settings);

  // Starts a save of the dirty fields and `including`, with `values` (not
  // clamped again) or the shown settings as the values, and gives its patch;
  // nothing and no change while a save is in flight or when there is nothing
  // to write.
  std::optional<ProfilePatch> beginSave(const ProfileFieldSet& including,
                                        const std::optional<ProfileSettings>& values);
  // The save ended with `written` on the keyboard: it becomes the base, and
  // the fields edited during the save keep their draft values.
  void finishSave(const ProfileSettings& written);
  // The save failed or was abandoned: draft and dirty fields stay, so that the
  // next save writes them all.
  void failSave();
  // Drops the draft and any save, showing the base.
  void discard();
  // The stored settings were read again: every field the user has not touched
  // (nor edited during a save in flight) follows them.
  void rebase(const ProfileSettings& onto);

  friend bool operator==(const ProfileEditor&, const ProfileEditor&) = default;

 private:
  // Makes `next` the shown settings after `previous` was shown.
  void show(const ProfileSettings& previous, const ProfileSettings& next);

  Case case_;
};

}  // namespace orvane
