/*
 * Implements the editor's moves between viewing and editing a profile's settings, and every
 * mutation replaces case_ whole. Edits go through show, which recomputes the dirty fields against
 * the base. beginSave, finishSave and failSave bracket one write, and the save context records
 * which fields changed while it ran. finishSave and rebase both put new stored settings under the
 * draft's kept fields through taking.
 */
#include "OrvaneFeatures/Configuration/ProfileEditor.hpp"

#include <utility>

namespace orvane {
namespace {

// `into` with every field of `fields` taken from `from`.
ProfileSettings taking(ProfileSettings into, const ProfileFieldSet& fields,
                       const ProfileSettings& from) {
  for (ProfileField field : fields) into.assign(field, from);
  return into;
}

}  // namespace

const ProfileSettings& ProfileEditor::base() const {
  // Both cases hold a base, so the visit always yields one.
  return std::visit([](const auto& held) -> const ProfileSettings& { return held.base; }, case_);
}

const ProfileSettings& ProfileEditor::current() const {
  if (const auto* edit = editing()) return edit->draft;
  return base();
}

ProfileFieldSet ProfileEditor::dirty() const {
  if (const auto* edit = editing()) return edit->dirty;
  return {};
}

bool ProfileEditor::isSaving() const {
  const auto* edit = editing();
  return edit != nullptr && edit->isSaving;
}

const ProfileEditor::SaveContext* ProfileEditor::saveContext() const {
  const auto* edit = editing();
  return edit != nullptr && edit->saveContext ? &*edit->saveContext : nullptr;
}

void ProfileEditor::update(const std::function<void(ProfileSettings&)>& change) {
  const ProfileSettings previous = current();
  ProfileSettings next = previous;
  change(next);
  show(previous, next.clamped());
}

void ProfileEditor::setDraft(const ProfileSettings& settings) {
  show(current(), settings.clamped());
}

void ProfileEditor::show(const ProfileSettings& previous, const ProfileSettings& next) {
  std::optional<SaveContext> context;
  // During a save, the fields that differ between the previous and the next shown settings join
  // the context's edited set. For example, changing speed while brightness is being written adds
  // speed, so finishSave keeps it.
  if (const auto* held = saveContext()) {
    context = *held;
    context->edited.merge(previous.changedFields(next));
  }
  const ProfileSettings stored = base();
  ProfileFieldSet changed = stored.changedFields(next);
  const bool saving = isSaving();
  // A save in flight keeps the editing case even when the draft matches the base, so that the save
  // flag and its context survive.
  if (changed.empty() && !saving) {
    case_ = Viewing{stored};
  } else {
    case_ = Editing{stored, next, std::move(changed), saving, std::move(context)};
  }
}

std::optional<ProfilePatch> ProfileEditor::beginSave(const ProfileFieldSet& including,
                                                     const std::optional<ProfileSettings>& values) {
  if (isSaving()) return std::nullopt;
  ProfileFieldSet fields = dirty();
  fields.insert(including.begin(), including.end());
  if (fields.empty()) return std::nullopt;
  const ProfileSettings shown = current();
  const ProfileSettings submitted = values.value_or(shown);
  // For a queued save: the queued fields changed again after it was queued,
  // whose newer values must outlive this write.
  ProfileFieldSet edited = submitted.changedFields(shown);
  // base() and dirty() are read before case_ is replaced. The dirty set stays as it was, and the
  // patch covers dirty plus including, even a field that equals the base.
  case_ = Editing{base(), shown, dirty(), true, SaveContext{submitted, std::move(edited)}};
  return ProfilePatch(submitted, std::move(fields));
}

void ProfileEditor::finishSave(const ProfileSettings& written) {
  // Without a save context, the dirty fields stand in for the edited ones.
  const ProfileFieldSet kept = saveContext() ? saveContext()->edited : dirty();
  // Example: brightness 3 is written while speed was edited to 2 during the save. merged is the
  // written settings with speed 2, and speed alone stays dirty if the keyboard holds another
  // speed.
  const ProfileSettings merged = taking(written, kept, current());
  ProfileFieldSet changed = written.changedFields(merged);
  if (changed.empty()) {
    case_ = Viewing{written};
  } else {
    case_ = Editing{written, merged, std::move(changed), false, std::nullopt};
  }
}

void ProfileEditor::failSave() {
  const auto* edit = editing();
  if (edit == nullptr || !edit->isSaving) return;
  // Nothing dirty (every edit was taken back during the save): the draft is
  // the base, which the viewing case shows alike.
  if (edit->dirty.empty()) {
    case_ = Viewing{edit->base};
  } else {
    // The context is dropped, so later edits stop recording into it.
    case_ = Editing{edit->base, edit->draft, edit->dirty, false, std::nullopt};
  }
}

void ProfileEditor::discard() { case_ = Viewing{base()}; }

void ProfileEditor::rebase(const ProfileSettings& onto) {
  ProfileFieldSet kept = dirty();
  std::optional<SaveContext> context;
  if (const auto* held = saveContext()) {
    context = *held;
    // Fields edited during a save in flight also keep their draft values over onto, and the save
    // and its context carry over.
    kept.insert(held->edited.begin(), held->edited.end());
  }
  const ProfileSettings merged = taking(onto, kept, current());
  ProfileFieldSet changed = onto.changedFields(merged);
  const bool saving = isSaving();
  if (changed.empty() && !saving) {
    case_ = Viewing{onto};
  } else {
    case_ = Editing{onto, merged, std::move(changed), saving, std::move(context)};
  }
}

}  // namespace orvane
