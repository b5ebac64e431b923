/*
 * Implements the reducer of a keyboard's lighting-and-profiles editor. reduce wraps core in the
 * binding and alert layers, and core hands each action case to one handler that changes State and
 * returns an Effect. Handlers start background work with E::run; each closure captures the client
 * function and the values it needs, then sends a result action back. Result handlers drop stale
 * answers before touching state: writes and activations by their generation counters, reads by
 * FollowedConfiguration's verdict. Writes and activations run one at a time, and each finished
 * handler starts the queued follow-up, while State's helpers keep the selection and editor in step
 * with the loaded configuration.
 */
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {
namespace {

// The profile a write of it left in the configuration read back.
ProfileConfig writtenProfile(const KeyboardConfiguration& written, int profile) {
  // Returns the written profile's block from the configuration that the write handed back. A
  // missing block throws as a write not applied; the throw happens inside write's resultOf
  // closure, so it arrives as a SaveFinished error.
  if (auto block = written.profile(profile)) return *block;
  throw OrvaneError::writeNotApplied("配置档读回缺失");
}

// Converts a zero-based profile index to the one-based number shown in banners: index 0 gives "1",
// index 2 gives "3". The value is widened to long long before adding 1, so INT_MAX cannot
// overflow.
std::string profileNumber(int index) { return std::to_string(static_cast<long long>(index) + 1); }

// The two banner builders differ only in isError: false for success, true for failure.
ConfigurationFeature::Banner success(std::string message) { return {std::move(message), false}; }
ConfigurationFeature::Banner failure(std::string message) { return {std::move(message), true}; }

// Linear search by identifier, where the first match wins. The result points into presets and
// stays valid only while that vector is unchanged; nullptr means no preset has the id.
const ProfilePreset* findPreset(const std::vector<ProfilePreset>& presets, const UUID& id) {
  const auto found = std::find_if(presets.begin(), presets.end(),
                                  [&](const ProfilePreset& preset) { return preset.id == id; });
  return found == presets.end() ? nullptr : &*found;
}

// The loaded preset list, or an empty one while the list is not loaded.
std::vector<ProfilePreset> loadedPresets(const ConfigurationFeature::State& state) {
  // Returns a copy, because callers change the result and store it back into state.presets.
  if (const auto* presets = state.presets.value()) return *presets;
  return {};
}

// Puts a newly stored preset in front of the loaded list (of an empty one
// while the list is not loaded), in place of one with its identifier.
void putFirst(ConfigurationFeature::State& state, const ProfilePreset& preset) {
  // Example: loaded [A, B, C] and a new B' with B's id gives [B', A, C]. With the list still idle
  // or loading it gives [B'] and marks the list loaded, which presetsLoaded later merges with its
  // read.
  std::vector<ProfilePreset> list{preset};
  // loadedPresets returns a temporary copy, so moving its elements out is allowed.
  for (auto& other : loadedPresets(state)) {
    if (other.id != preset.id) list.push_back(std::move(other));
  }
  state.presets = Loadable<std::vector<ProfilePreset>>::loaded(std::move(list));
}

}  // namespace

// MARK: - Edits and alerts

void ConfigurationFeature::Edit::apply(ProfileSettings& settings) const {
  // Each branch of the visit writes exactly one ProfileSettings field and leaves the others as
  // they were.
  std::visit(Overloaded{
                 [&](const Effect& edit) { settings.effect = edit.code; },
                 [&](const Brightness& edit) { settings.brightness = edit.level; },
                 [&](const Speed& edit) { settings.speed = edit.level; },
                 [&](const RandomColor& edit) { settings.randomColor = edit.isOn; },
                 [&](const Color& edit) { settings.color = edit.color; },
                 [&](const SleepSeconds& edit) { settings.sleepSeconds = edit.seconds; },
                 [&](const DeepSleepMinutes& edit) { settings.deepSleepMinutes = edit.minutes; },
             },
             value);
}

// The destructive button carries ConfirmDelete with the preset's id, which alert() handles. The
// cancel button carries no AlertAction, so alert() does nothing for it.
AlertState<ConfigurationFeature::AlertAction> ConfigurationFeature::deleteAlert(
    const ProfilePreset& preset) {
  return {
      .title = "删除预设「" + preset.name + "」？",
      .message = "只会删除这台电脑上保存的预设，不影响键盘上的配置。",
      .buttons = {{"删除", AlertButtonRole::destructive, AlertAction{ConfirmDelete{preset.id}}},
                  {"取消", AlertButtonRole::cancel, std::nullopt}},
  };
}

// Confirming sends DiscardAndSelect for the requested profile, which alert() turns into discard()
// followed by State::select.
AlertState<ConfigurationFeature::AlertAction> ConfigurationFeature::discardAlert(int profile) {
  return {
      .title = "放弃未写入的修改？",
      .message = "当前配置档还有修改没有写入键盘。",
      .buttons = {{"放弃并切换", AlertButtonRole::destructive,
                   AlertAction{DiscardAndSelect{profile}}},
                  {"继续编辑", AlertButtonRole::cancel, std::nullopt}},
  };
}

// MARK: - State

bool ConfigurationFeature::State::isWriting() const {
  // A queued activation exists only while activatingProfile is set: activateProfile queues only
  // then, and startQueuedActivation moves the queued profile into a new activation. So the queue
  // needs no separate check.
  return (editor && editor->isSaving()) || activatingProfile.has_value();
}

// Replaces the editor with a fresh viewing one and drops any draft without asking. Callers such as
// selectProfile and alert check for edits first.
void ConfigurationFeature::State::select(int profile) {
  const auto* loaded = configuration.value();
  if (loaded == nullptr) return;
  const auto block = loaded->profile(profile);
  if (!block) return;
  selectedProfile = profile;
  editor = ProfileEditor::viewing(block->settings());
}

// Keeps the selection when the configuration still has that profile, otherwise falls back to the
// active profile. Example: selected 3 with profiles 0–2 and active 1 moves the selection to 1.
void ConfigurationFeature::State::synchronizeEditor() {
  const auto* loaded = configuration.value();
  if (loaded == nullptr) return;
  const int target = selectedProfile && loaded->profile(*selectedProfile) ? *selectedProfile
                                                                          : loaded->activeProfile;
  const auto block = loaded->profile(target);
  if (!block) return;
  const ProfileSettings stored = block->settings();
  // A changed selection or a missing editor gets a fresh editor. For the same profile, rebase
  // moves the existing editor onto the new stored settings, so the user's draft survives the
  // reload.
  if (selectedProfile != target || !editor) {
    selectedProfile = target;
    editor = ProfileEditor::viewing(stored);
  } else {
    editor->rebase(stored);
  }
}

// A queued activation wins over the running one, and the running one wins over the stored active
// profile. Example: stored 0, activating 1, queued 2 gives 2. activateProfile uses this value to
// ignore a request for the profile already being switched to.
std::optional<int> ConfigurationFeature::State::effectiveActiveProfile() const {
  if (queuedActivation) return queuedActivation;
  if (activatingProfile) return activatingProfile;
  if (const auto* loaded = configuration.value()) return loaded->activeProfile;
  return std::nullopt;
}

// Also returns nullopt when the selected index has no block in the loaded configuration.
std::optional<ProfileConfig> ConfigurationFeature::State::selectedProfileConfig() const {
  const auto* loaded = configuration.value();
  if (!selectedProfile || loaded == nullptr) return std::nullopt;
  return loaded->profile(*selectedProfile);
}

bool ConfigurationFeature::State::hasEdits() const { return editor && editor->hasChanges(); }

// An editor exists only after select or synchronizeEditor has found a profile in a loaded
// configuration.
bool ConfigurationFeature::State::canEdit() const {
  return isConnected && keyboard.hasVendorInterface() && editor.has_value();
}

// When nothing can be edited, nothing counts as unsaved.
bool ConfigurationFeature::State::hasUnsavedChanges() const {
  if (!canEdit()) return false;
  // With a write running or queued, the draft is compared with what that write will leave (its
  // patch over the editor's base), and the queued patch counts as the later one. Example: base
  // brightness 2, draft 4, writing brightness=4 gives false; moving the draft to 5 gives true.
  const std::optional<ProfilePatch>& pending = queuedSave ? queuedSave : savingPatch;
  if (pending) return editor->current() != pending->applied(editor->base());
  return hasEdits();
}

// MARK: - Reducer

ConfigurationFeature::E ConfigurationFeature::reduce(State& state, const Action& action) {
  // Combines the binding reducer with core wrapped in presentingAlert, which ties Alert actions to
  // State::alert. That is why core ignores binding actions and only interprets the chosen
  // AlertAction.
  return combine(state, action, bindingReducer<State>(),
                 presentingAlert<&State::alert, Alert>(
                     [this](State& held, const Action& given) { return core(held, given); }));
}

ConfigurationFeature::E ConfigurationFeature::core(State& state, const Action& action) {
  // The visit covers every Action case, so adding a case without a lambda here fails to compile.
  return std::visit(
      Overloaded{
          [](const BindingAction<State>&) -> E { return {}; },
          [](const Delegate&) -> E { return {}; },
          [&](const Task&) { return task(state); },
          [&](const Refresh&) { return refresh(state); },
          [&](const ConfigurationLoaded& loaded) { return configurationLoaded(state, loaded); },
          [&](const ConfigurationSynchronized& synchronized) {
            return configurationSynchronized(state, synchronized);
          },
          [&](const KeyboardUpdated& updated) { return keyboardUpdated(state, updated); },
          [&](const SelectProfile& select) { return selectProfile(state, select); },
          [&](const ActivateProfile& activate) { return activateProfile(state, activate); },
          [&](const ActivationFinished& finished) { return activationFinished(state, finished); },
          [&](const Edit& edit) -> E {
            // Edits are dropped while disconnected, without the vendor interface, or before an
            // editor exists.
            if (!state.canEdit()) return {};
            state.editor->update([&](ProfileSettings& settings) { edit.apply(settings); });
            return {};
          },
          [&](const SaveTapped&) { return saveTapped(state); },
          [&](const DiscardTapped&) { return discard(state); },
          [&](const SaveFinished& finished) { return saveFinished(state, finished); },
          [&](const PresetsLoaded& loaded) { return presetsLoaded(state, loaded); },
          [&](const SavePresetTapped&) { return savePreset(state); },
          [&](const PresetSaved& saved) { return presetSaved(state, saved); },
          [&](const LoadPresetTapped& tapped) { return loadPreset(state, tapped); },
          [&](const DeletePresetTapped& tapped) { return deletePreset(state, tapped); },
          [&](const PresetDeleted& deleted) { return presetDeleted(state, deleted); },
          [&](const ImportTapped&) -> E {
            // Only flags that an import was asked for; nothing is read until ImportFileSelected
            // arrives with a file or an error.
            state.isImporting = true;
            return {};
          },
          [&](const ImportFileSelected& selected) { return importFileSelected(state, selected); },
          [&](const PresetImported& imported) { return presetImported(state, imported); },
          [&](const ExportTapped& tapped) { return exportTapped(state, tapped); },
          [&](const ExportFinished& finished) { return exportFinished(state, finished); },
          [&](const DismissBanner&) -> E {
            state.banner.reset();
            return {};
          },
          [&](const Alert& presented) { return alert(state, presented); },
      },
      action);
}

// MARK: Loading, synchronisation and activation

ConfigurationFeature::E ConfigurationFeature::task(State& state) {
  // A read still marked as running when the screen comes back was cancelled
  // with the screen's work when it left: it starts again, so that the screen
  // does not wait for a result that never comes. (A read that really runs is
  // replaced by the new one.)
  E configuration;
  if (state.configuration.isIdle() || state.configuration.isLoading()) {
    configuration = E::send(Refresh{});
  }
  // The list is marked loading before the read starts. cancelInFlight under CancelID::presets
  // replaces an earlier list read that is still running.
  E presets;
  if (state.presets.isIdle() || state.presets.isLoading()) {
    state.presets = Loadable<std::vector<ProfilePreset>>::loading();
    presets = E::run(
        [list = dependencies_->presetClient.presets](Send<Action> send, std::stop_token) {
          send(PresetsLoaded{resultOf([&] { return list(); })});
        },
        {.id = CancelID::presets, .cancelInFlight = true});
  }
  return E::merge(std::move(configuration), std::move(presets));
}

// Does nothing while disconnected. A keyboard without a known model row fails the configuration
// with the unsupported-model message instead of reading.
ConfigurationFeature::E ConfigurationFeature::refresh(State& state) {
  if (!state.isConnected) return {};
  if (state.keyboard.modelRow() == nullptr) {
    state.configuration =
        Loadable<KeyboardConfiguration>::failed(message(OrvaneError::unsupportedModel()));
    return {};
  }
  // startRead issues a revision and generation that travel with the result, so configurationLoaded
  // can judge it against reads and changes that came later.
  const auto started = state.configuration.startRead();
  return E::run(
      [read = dependencies_->configurationClient.configuration, keyboard = state.keyboard,
       revision = started.revision,
       generation = started.generation](Send<Action> send, std::stop_token) {
        // Example: revision 5 read and echoed back as 5.
        send(ConfigurationLoaded{resultOf([&] { return read(keyboard); }), revision, generation});
      },
      {.id = CancelID::load, .cancelInFlight = true});
}

ConfigurationFeature::E ConfigurationFeature::configurationLoaded(
    State& state, const ConfigurationLoaded& loaded) {
  using Verdict = FollowedConfiguration<KeyboardConfiguration>::Verdict;
  const Verdict verdict = state.configuration.judge(loaded.revision, loaded.generation);
  // Results judged abandoned (the keyboard went away) or outrun (a newer change was followed
  // meanwhile) are dropped, and so is any result that arrives while disconnected.
  if (verdict == Verdict::abandoned || !state.isConnected || verdict == Verdict::outrun) return {};
  if (const auto* read = std::get_if<KeyboardConfiguration>(&loaded.result)) {
    state.configuration.take(*read);
    state.synchronizeEditor();
    return {};
  }
  const std::string& reason = std::get<Error>(loaded.result).userFacingMessage();
  // A failed refresh after an earlier successful read keeps the shown configuration and reports
  // the error in the banner. Only a failure with nothing loaded puts the configuration into its
  // failed state.
  if (state.configuration.value() != nullptr) {
    state.banner = failure("刷新失败：" + reason);
  } else {
    state.configuration.fail(reason);
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::configurationSynchronized(
    State& state, const ConfigurationSynchronized& synchronized) {
  // Changes for another keyboard are ignored. When follow reports that nothing was taken, the
  // editor is left as it is.
  if (synchronized.keyboard != state.keyboard.id) return {};
  if (!state.configuration.follow(synchronized.change)) return {};
  state.synchronizeEditor();
  // Cancels any running read, whose result would predate the change just followed.
  return E::cancel(CancelID::load);
}

ConfigurationFeature::E ConfigurationFeature::keyboardUpdated(State& state,
                                                              const KeyboardUpdated& updated) {
  const bool wasConnected = state.isConnected;
  state.isConnected = updated.keyboard.has_value();
  if (updated.keyboard) state.keyboard = *updated.keyboard;
  // On disconnection, both generations are bumped so any late SaveFinished or ActivationFinished
  // fails its check and is dropped. Running and queued work is cleared, the editor's save is
  // marked failed, and the three running effects are cancelled.
  if (!updated.keyboard) {
    state.configuration.abandon();
    ++state.saveGeneration;
    ++state.activationGeneration;
    state.savingPatch.reset();
    state.queuedSave.reset();
    state.activatingProfile.reset();
    state.queuedActivation.reset();
    if (state.editor) state.editor->failSave();
    return E::merge(E::cancel(CancelID::load), E::cancel(CancelID::save),
                    E::cancel(CancelID::activate));
  }
  // A summary update for a keyboard that is already connected only refreshes state.keyboard; only
  // a reconnection triggers a read.
  if (wasConnected) return {};
  return E::send(Refresh{});
}

ConfigurationFeature::E ConfigurationFeature::selectProfile(State& state,
                                                            const SelectProfile& select) {
  // Re-selecting the shown profile does nothing. With edits or a save in flight, the switch waits
  // for the user's answer to discardAlert.
  if (state.selectedProfile == select.profile) return {};
  if (state.hasEdits() || (state.editor && state.editor->isSaving())) {
    state.alert = discardAlert(select.profile);
    return {};
  }
  state.select(select.profile);
  return {};
}

ConfigurationFeature::E ConfigurationFeature::activateProfile(State& state,
                                                              const ActivateProfile& activate) {
  if (!state.isConnected || !state.keyboard.hasVendorInterface()) return {};
  const KeyboardModel* model = state.keyboard.modelRow();
  if (model == nullptr) return {};
  // Example: with profileCount 4, only indices 0 through 3 pass.
  if (activate.profile < 0 || activate.profile >= model->profileCount) return {};
  if (state.effectiveActiveProfile() == activate.profile) return {};
  // While an activation runs, a new request overwrites the queued one: asking for 2 and then 3
  // runs only 3 next.
  if (state.activatingProfile) {
    state.queuedActivation = activate.profile;
    return {};
  }
  return startActivation(state, activate.profile);
}

ConfigurationFeature::E ConfigurationFeature::startActivation(State& state, int profile) {
  state.activatingProfile = profile;
  // The incremented value travels with the result. ActivationFinished is dropped if a later
  // activation or a disconnection has bumped the counter since.
  const std::uint64_t generation = ++state.activationGeneration;
  return E::run(
      [apply = dependencies_->configurationClient.applyIntent, keyboard = state.keyboard, profile,
       generation](Send<Action> send, std::stop_token) {
        send(ActivationFinished{resultOf([&] {
                                  return apply(ConfigurationIntent::withActiveProfile(profile),
                                               keyboard);
                                }),
                                generation});
      },
      {.id = CancelID::activate});
}

ConfigurationFeature::E ConfigurationFeature::startQueuedActivation(State& state) {
  if (!state.queuedActivation) return {};
  // std::exchange empties the queue before the activation starts, so the queued profile runs once.
  const int profile = *std::exchange(state.queuedActivation, std::nullopt);
  return startActivation(state, profile);
}

ConfigurationFeature::E ConfigurationFeature::activationFinished(
    State& state, const ActivationFinished& finished) {
  // A result without a generation skips this check.
  if (finished.generation && *finished.generation != state.activationGeneration) return {};
  if (!state.isConnected) return {};
  // The running activation ends on both success and failure, which lets the queued one start.
  state.activatingProfile.reset();
  if (const auto* configuration = std::get_if<KeyboardConfiguration>(&finished.result)) {
    // replace takes the returned configuration whole. The Delegate tells the parent about the
    // change after the next queued activation has been started.
    state.configuration.replace(*configuration);
    state.synchronizeEditor();
    state.banner = success("已切换到配置 " + profileNumber(configuration->activeProfile));
    E next = startQueuedActivation(state);
    return E::merge(std::move(next),
                    E::send(Delegate{ConfigurationChanged{
                        state.keyboard.id, ConfigurationChange::configuration(*configuration)}}));
  }
  state.banner = failure("切换配置失败：" + std::get<Error>(finished.result).userFacingMessage());
  // After a failure the queued activation still starts, and the configuration is read again.
  E next = startQueuedActivation(state);
  return E::merge(std::move(next), E::send(Refresh{}));
}

// MARK: Editing and saving

ConfigurationFeature::E ConfigurationFeature::saveTapped(State& state) {
  // Example: a running patch {brightness}, a queued {speed} and a dirty {color} produce one queued
  // patch {brightness, speed, color} with the current draft's values, replacing the earlier queued
  // patch.
  if (!state.hasUnsavedChanges() || !state.editor) return {};
  if (state.editor->isSaving()) {
    ProfileFieldSet fields = state.editor->dirty();
    for (const auto* patch : {&state.savingPatch, &state.queuedSave}) {
      if (*patch) fields.insert((*patch)->fields.begin(), (*patch)->fields.end());
    }
    state.queuedSave = ProfilePatch(state.editor->current(), std::move(fields));
    return {};
  }
  return startSave(state, {});
}

ConfigurationFeature::E ConfigurationFeature::startSave(State& state,
                                                        const ProfileFieldSet& extraFields) {
  // saveTapped passes no extra fields. beginSave returns no patch when there is nothing to write,
  // and then no effect starts.
  if (!state.selectedProfile || !state.editor) return {};
  const auto patch = state.editor->beginSave(extraFields, std::nullopt);
  if (!patch) return {};
  return write(state, *state.selectedProfile, *patch);
}

ConfigurationFeature::E ConfigurationFeature::startQueuedSave(State& state) {
  if (!state.queuedSave) return {};
  // The queue is emptied first. Without a selection the queued patch is simply dropped.
  const ProfilePatch queued = *std::exchange(state.queuedSave, std::nullopt);
  if (!state.selectedProfile) return {};
  if (state.editor) {
    // What the queued write will leave in the profile is its patch over the
    // stored settings; the fields whose draft moved on since it was queued
    // differ from that and outlive the write.
    state.editor->beginSave(queued.fields, queued.applied(state.editor->base()));
  }
  return write(state, *state.selectedProfile, queued);
}

ConfigurationFeature::E ConfigurationFeature::write(State& state, int profile,
                                                    const ProfilePatch& patch) {
  // savingPatch records the write in flight for hasUnsavedChanges and for field merging in
  // saveTapped. The incremented generation lets saveFinished drop answers from writes that discard
  // or a disconnection abandoned.
  state.savingPatch = patch;
  const std::uint64_t generation = ++state.saveGeneration;
  return E::run(
      [apply = dependencies_->configurationClient.applyIntent, keyboard = state.keyboard, profile,
       patch, generation](Send<Action> send, std::stop_token) {
        send(SaveFinished{
            resultOf([&] {
              // The profile block is extracted inside resultOf, so a configuration that lacks it
              // comes back as an error.
              return writtenProfile(
                  apply(ConfigurationIntent::withProfilePatch(profile, patch), keyboard), profile);
            }),
            generation});
      },
      {.id = CancelID::save});
}

ConfigurationFeature::E ConfigurationFeature::saveFinished(State& state,
                                                           const SaveFinished& finished) {
  // A stale generation means this write was abandoned, so its result is ignored.
  if (finished.generation && *finished.generation != state.saveGeneration) return {};
  if (!state.isConnected) return {};
  if (const auto* written = std::get_if<ProfileConfig>(&finished.result)) {
    // The written block is followed into the configuration. finishSave runs only while that
    // profile is still the one shown.
    state.configuration.follow(ConfigurationChange::profile(*written));
    if (state.selectedProfile == written->profile && state.editor) {
      state.editor->finishSave(written->settings());
    }
    state.savingPatch.reset();
    state.banner = success("已写入配置 " + profileNumber(written->profile));
    E next = startQueuedSave(state);
    return E::merge(std::move(next),
                    E::send(Delegate{ConfigurationChanged{
                        state.keyboard.id, ConfigurationChange::profile(*written)}}));
  }
  // After a failure the editor leaves its saving state, and any queued patch is still written.
  if (state.editor) state.editor->failSave();
  state.savingPatch.reset();
  state.banner = failure("写入失败：" + std::get<Error>(finished.result).userFacingMessage());
  return startQueuedSave(state);
}

ConfigurationFeature::E ConfigurationFeature::discard(State& state) {
  // Captured before the editor is discarded. Bumping saveGeneration makes the cancelled write's
  // late result fail its check, and a read follows only when a write may already have reached the
  // keyboard.
  const bool wasSaving = state.editor && state.editor->isSaving();
  ++state.saveGeneration;
  state.savingPatch.reset();
  state.queuedSave.reset();
  if (state.editor) state.editor->discard();
  if (!wasSaving) return {};
  return E::merge(E::cancel(CancelID::save), E::send(Refresh{}));
}

// MARK: Alerts

ConfigurationFeature::E ConfigurationFeature::alert(State& state, const Alert& presented) {
  // Presentation actions that carry no AlertAction do nothing here.
  const auto* chosen = std::get_if<AlertAction>(&presented.action);
  if (chosen == nullptr) return {};
  if (const auto* confirm = std::get_if<ConfirmDelete>(chosen)) {
    // On success the deleted id comes back so presetDeleted can remove that entry from the list.
    return E::run([remove = dependencies_->presetClient.deletePreset, id = confirm->id](
                      Send<Action> send, std::stop_token) {
      send(PresetDeleted{resultOf([&] {
        remove(id);
        return id;
      })});
    });
  }
  // The only other case is DiscardAndSelect. discard's cancel-and-refresh effect is returned after
  // select has replaced the editor.
  const auto& discardAndSelect = std::get<DiscardAndSelect>(*chosen);
  E effect = discard(state);
  state.select(discardAndSelect.profile);
  return effect;
}

// MARK: Preset library

ConfigurationFeature::E ConfigurationFeature::presetsLoaded(State& state,
                                                            const PresetsLoaded& loaded) {
  if (const auto* read = std::get_if<std::vector<ProfilePreset>>(&loaded.result)) {
    std::vector<ProfilePreset> list;
    // Presets saved or imported while the list was being read were put in
    // front of a list of their own; the read may have missed them, so they
    // stay in front of what it found.
    if (const auto* added = state.presets.value()) {
      for (const auto& preset : *added) {
        // Example: local [N] and read [A, B] give [N, A, B]; a read [A, N, B] already has N and
        // stays as read.
        if (findPreset(*read, preset.id) == nullptr) list.push_back(preset);
      }
    }
    list.insert(list.end(), read->begin(), read->end());
    state.presets = Loadable<std::vector<ProfilePreset>>::loaded(std::move(list));
  } else {
    // A failed read replaces the whole list with the failed state, including presets put in front
    // during the read.
    state.presets = Loadable<std::vector<ProfilePreset>>::failed(
        std::get<Error>(loaded.result).userFacingMessage());
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::savePreset(State& state) {
  // Saves the draft (the editor's current settings), not the stored ones. A name that is blank
  // after trimming gets one built from the current date and time.
  if (!state.editor) return {};
  std::string name =
      unicode::trimmed(state.presetName, unicode::CharacterSet::whitespacesAndNewlines);
  if (name.empty()) name = "预设 " + DateText::numericDateTime(dependencies_->now());
  return E::run([save = dependencies_->presetClient.save, name = std::move(name),
                 settings = state.editor->current(),
                 keyboard = state.keyboard](Send<Action> send, std::stop_token) {
    send(PresetSaved{resultOf([&] { return save(name, settings, keyboard); })});
  });
}

ConfigurationFeature::E ConfigurationFeature::presetSaved(State& state, const PresetSaved& saved) {
  if (const auto* preset = std::get_if<ProfilePreset>(&saved.result)) {
    // The typed name is cleared only on success, so a failed save keeps it for another try.
    state.presetName.clear();
    putFirst(state, *preset);
    state.banner = success("已保存预设「" + preset->name + "」");
  } else {
    state.banner = failure(std::get<Error>(saved.result).userFacingMessage());
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::loadPreset(State& state,
                                                         const LoadPresetTapped& tapped) {
  // Loading needs an editable profile and a loaded list that contains the id. A preset for another
  // model stops with an error banner.
  if (!state.canEdit()) return {};
  const auto* presets = state.presets.value();
  if (presets == nullptr) return {};
  const ProfilePreset* preset = findPreset(*presets, tapped.id);
  if (preset == nullptr) return {};
  if (!preset->isCompatible(state.keyboard)) {
    state.banner = failure("预设「" + preset->name + "」来自其他型号，无法载入");
    return {};
  }
  const KeyboardModel* model = state.keyboard.modelRow();
  if (model == nullptr) return {};
  // applying puts the preset's settings over the current draft through the model. Nothing is
  // written until the user saves, and hasEdits picks which banner to show.
  state.editor->setDraft(model->applying(preset->settings, state.editor->current()));
  state.banner = state.hasEdits()
                     ? success("已载入预设「" + preset->name + "」，点击「写入键盘」后生效")
                     : success("预设「" + preset->name + "」与当前配置相同");
  return {};
}

ConfigurationFeature::E ConfigurationFeature::deletePreset(State& state,
                                                           const DeletePresetTapped& tapped) {
  // Only presents the confirmation; an unknown id or an unloaded list does nothing.
  const auto* presets = state.presets.value();
  if (presets == nullptr) return {};
  if (const ProfilePreset* preset = findPreset(*presets, tapped.id)) {
    state.alert = deleteAlert(*preset);
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::presetDeleted(State& state,
                                                            const PresetDeleted& deleted) {
  if (const auto* id = std::get_if<UUID>(&deleted.result)) {
    // Removes every entry with the id. An unloaded list becomes a loaded empty one, because
    // loadedPresets returns an empty vector.
    std::vector<ProfilePreset> list = loadedPresets(state);
    std::erase_if(list, [&](const ProfilePreset& preset) { return preset.id == *id; });
    state.presets = Loadable<std::vector<ProfilePreset>>::loaded(std::move(list));
  } else {
    state.banner = failure("删除失败：" + std::get<Error>(deleted.result).userFacingMessage());
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::importFileSelected(
    State& state, const ImportFileSelected& selected) {
  // A chosen file is imported in the background; an error from the file picker only sets the
  // banner.
  if (const auto* file = std::get_if<std::filesystem::path>(&selected.result)) {
    return E::run([importFile = dependencies_->presetClient.importFile, file = *file](
                      Send<Action> send, std::stop_token) {
      send(PresetImported{resultOf([&] { return importFile(file); })});
    });
  }
  state.banner = failure("导入失败：" + std::get<Error>(selected.result).userFacingMessage());
  return {};
}

ConfigurationFeature::E ConfigurationFeature::presetImported(State& state,
                                                             const PresetImported& imported) {
  if (const auto* preset = std::get_if<ProfilePreset>(&imported.result)) {
    // Like a saved preset, the imported one replaces any entry with the same id and goes to the
    // front.
    putFirst(state, *preset);
    state.banner = success("已导入预设「" + preset->name + "」");
  } else {
    state.banner = failure(std::get<Error>(imported.result).userFacingMessage());
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::exportTapped(State& state,
                                                           const ExportTapped& tapped) {
  // Cleared first, so an unknown id or an unloaded list leaves no export pending. The outcome
  // arrives as ExportFinished.
  state.exportingPreset.reset();
  if (const auto* presets = state.presets.value()) {
    if (const ProfilePreset* preset = findPreset(*presets, tapped.id)) {
      state.exportingPreset = *preset;
    }
  }
  return {};
}

ConfigurationFeature::E ConfigurationFeature::exportFinished(State& state,
                                                             const ExportFinished& finished) {
  // Cleared on both outcomes. The success banner shows only the file's name, not its directory.
  state.exportingPreset.reset();
  if (const auto* file = std::get_if<std::filesystem::path>(&finished.result)) {
    state.banner = success("已导出到 " + file->filename().string());
  } else {
    state.banner = failure("导出失败：" + std::get<Error>(finished.result).userFacingMessage());
  }
  return {};
}

}  // namespace orvane
