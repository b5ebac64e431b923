/*
 * Reducer for the menu-bar panel. It tracks the connected keyboards, the selected one, a vendor
 * snapshot read from it, queued lighting and profile changes, presets and the tray label. Each
 * quick change becomes a Request with a rising sequence number. displayedConfiguration overlays
 * the request on the read snapshot until IntentFinished confirms it through confirmedSequence.
 * Reads are skipped or cancelled while writes are queued, and each read carries the snapshot's
 * revision and generation so late answers are dropped. reduce runs core and then recomputes the
 * label, and to_json reports the state for tests.
 */
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"

#include <algorithm>
#include <utility>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

// Null never matches, so callers can pass selectedKeyboard() straight in and dereference it only
// once this returned true.
bool sameKeyboard(const KeyboardSummary* keyboard, const KeyboardID& id) {
  return keyboard != nullptr && keyboard->id == id;
}

// The result points into the vector and is valid only until that vector changes; with repeated ids
// the first match wins.
const KeyboardSummary* findKeyboard(const std::vector<KeyboardSummary>& keyboards,
                                    const KeyboardID& id) {
  const auto found =
      std::find_if(keyboards.begin(), keyboards.end(),
                   [&](const KeyboardSummary& keyboard) { return keyboard.id == id; });
  return found == keyboards.end() ? nullptr : &*found;
}

}  // namespace

// MARK: Requests

bool MenuBarFeature::Request::isStillValid(const std::vector<KeyboardSummary>& keyboards,
                                           const std::vector<KeyboardSummary>& previous) const {
  // A request survives a list update only if its keyboard is still listed with a vendor interface
  // and was listed before with the same vendor interface ids. A keyboard that vanished, lost its
  // interface or came back with other interfaces loses its queued requests.
  const KeyboardSummary* now = findKeyboard(keyboards, keyboardID);
  if (now == nullptr || !now->hasVendorInterface()) return false;
  const KeyboardSummary* before = findKeyboard(previous, keyboardID);
  return before != nullptr && before->vendorInterfaceIDs() == now->vendorInterfaceIDs();
}

// MARK: State

MenuBarFeature::State::State()
    : State(SharedSetting::detached(std::string(UserSettings::kShowBatteryInMenuBar.key),
                                    UserSettings::kShowBatteryInMenuBar.defaultValue)) {}

// The parameterless constructor lands here with a detached setting built from
// kShowBatteryInMenuBar's key and default value.
MenuBarFeature::State::State(SharedSetting showsBattery)
    : showsBatteryInLabel(std::move(showsBattery)) {}

// Falls back to the first listed keyboard when nothing is selected or the selected id is no longer
// listed; null only when the list is empty.
const KeyboardSummary* MenuBarFeature::State::selectedKeyboard() const {
  if (selectedID) {
    if (const KeyboardSummary* selected = findKeyboard(keyboards, *selectedID)) return selected;
  }
  return keyboards.empty() ? nullptr : &keyboards.front();
}

const KeyboardModel* MenuBarFeature::State::selectedModel() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  return keyboard == nullptr ? nullptr : keyboard->modelRow();
}

// The snapshot counts only when it was taken from the keyboard now selected. Right after a
// selection change snapshotID differs, so this returns null until the new read lands.
const VendorSnapshot* MenuBarFeature::State::currentSnapshot() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  const std::optional<KeyboardID> selected =
      keyboard == nullptr ? std::nullopt : std::optional(keyboard->id);
  if (snapshotID != selected) return nullptr;
  return snapshot.value();
}

// The read configuration with every queued request of the selected keyboard above the last
// confirmed sequence applied in queue order. For example, if request 5 answered before request 4,
// confirmedUpTo is 5 and the still-queued 4 is no longer overlaid.
std::optional<KeyboardConfiguration> MenuBarFeature::State::displayedConfiguration() const {
  const VendorSnapshot* current = currentSnapshot();
  if (current == nullptr) return std::nullopt;
  KeyboardConfiguration configuration = current->configuration;
  const KeyboardSummary* keyboard = selectedKeyboard();
  if (keyboard == nullptr) return configuration;
  const auto confirmed = confirmedSequence.find(keyboard->id);
  // enqueue numbers requests from 1, so with no confirmation yet every queued request of this
  // keyboard is overlaid.
  const std::uint64_t confirmedUpTo = confirmed == confirmedSequence.end() ? 0 : confirmed->second;
  for (const Request& request : requests) {
    if (request.keyboardID == keyboard->id && request.sequence > confirmedUpTo) {
      configuration = request.intent.applied(configuration);
    }
  }
  return configuration;
}

std::optional<ProfileSettings> MenuBarFeature::State::displayedSettings() const {
  const auto configuration = displayedConfiguration();
  if (!configuration) return std::nullopt;
  return configuration->activeProfileConfig().settings();
}

// Counts only the selected keyboard's requests; writes still out for another keyboard do not hold
// back reads of this one.
int MenuBarFeature::State::pendingRequestCount() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  if (keyboard == nullptr) return 0;
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const Request& r) {
    return r.keyboardID == keyboard->id;
  }));
}

// Configuring needs a selected keyboard with a vendor interface and a snapshot read from that same
// keyboard.
bool MenuBarFeature::State::canConfigure() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  return keyboard != nullptr && keyboard->hasVendorInterface() && currentSnapshot() != nullptr;
}

// Matched by message text, so any path that stores the access-denied message also turns this on.
bool MenuBarFeature::State::needsInputMonitoring() const {
  return errorMessage && *errorMessage == message(OrvaneError::accessDenied());
}

// A snapshot battery wins: 80 percent gives "80%" as both the battery text and the accessibility
// value. Without a battery, the accessibility value is the not-connected text when no keyboard is
// selected, the wired text for a known wired model, and a dash otherwise.
MenuBarFeature::Label MenuBarFeature::State::computeLabel() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  Label computed;
  computed.isConnected = keyboard != nullptr;
  const VendorSnapshot* current = currentSnapshot();
  if (current != nullptr && current->battery) {
    const std::string text = std::to_string(current->battery->percent) + "%";
    computed.batteryText = text;
    computed.accessibilityValue = text;
    return computed;
  }
  const KeyboardModel* model = selectedModel();
  if (keyboard == nullptr) {
    computed.accessibilityValue = "未连接";
  } else if (model != nullptr && !model->isWireless) {
    computed.accessibilityValue = "有线";
  } else {
    computed.accessibilityValue = "—";
  }
  return computed;
}

// MARK: Reducer

MenuBarFeature::MenuBarFeature(std::shared_ptr<const Dependencies> dependencies)
    : dependencies_(std::move(dependencies)) {}

// Every action goes through here, so the label can never lag behind the state.
MenuBarFeature::E MenuBarFeature::reduce(State& state, const Action& action) {
  E effect = core(state, action);
  // The tray re-renders on a label change only; assign it only when it differs.
  if (Label computed = state.computeLabel(); !(computed == state.label)) {
    state.label = std::move(computed);
  }
  return effect;
}

// Dispatches each action to its handler. Every lighting action goes through changeLighting with a
// function that builds a patch from the settings now shown.
MenuBarFeature::E MenuBarFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const KeyboardsUpdated& update) { return keyboardsUpdated(state, update); },
          [&](const SelectKeyboard& select) { return selectKeyboard(state, select.id); },
          [&](const SnapshotLoaded& loaded) { return snapshotLoaded(state, loaded); },
          [&](const PresetsLoaded& loaded) -> E {
            // A failed preset load leaves the presets already held.
            if (const auto* presets = std::get_if<0>(&loaded.result)) state.presets = *presets;
            return {};
          },
          [&](const ActivateProfile& activate) { return activateProfile(state, activate.index); },
          [&](const SetEffect& set) {
            return changeLighting(state, [&](const ProfileSettings& current) {
              return ProfilePatch::setting(&ProfileSettings::effect, set.code, ProfileField::effect,
                                           current);
            });
          },
          [&](const SetBrightness& set) {
            return changeLighting(state, [&](const ProfileSettings& current) {
              return ProfilePatch::setting(&ProfileSettings::brightness, set.value,
                                           ProfileField::brightness, current);
            });
          },
          [&](const SetSpeed& set) {
            return changeLighting(state, [&](const ProfileSettings& current) {
              return ProfilePatch::setting(&ProfileSettings::speed, set.value, ProfileField::speed,
                                           current);
            });
          },
          [&](const SetColor& set) {
            // Takes the settings by value and edits the copy. Picking a colour also switches
            // random colour off, and the patch names both fields.
            return changeLighting(state, [&](ProfileSettings current) {
              current.color = set.color;
              current.randomColor = false;
              return ProfilePatch(current, {ProfileField::color, ProfileField::randomColor});
            });
          },
          [&](const SetRandomColor&) {
            return changeLighting(state, [&](const ProfileSettings& current) {
              return ProfilePatch::setting(&ProfileSettings::randomColor, true,
                                           ProfileField::randomColor, current);
            });
          },
          [&](const ApplyPreset& apply) { return applyPreset(state, apply.id); },
          [&](const IntentFinished& finished) { return intentFinished(state, finished); },
          [&](const ConfigurationSynchronized& change) {
            return configurationSynchronized(state, change);
          },
          [&](const Delegate&) -> E { return {}; },
          [&](const Task&) { return startPoll(); },
          [&](const Tick&) -> E {
            // No read while quick changes are on their way.
            if (state.pendingRequestCount() != 0) return {};
            // Polling goes through Refresh, which makes its own keyboard and snapshot checks.
            return E::send(Refresh{});
          },
          [&](const PanelAppeared&) { return panelAppeared(); },
          [&](const Refresh&) { return refresh(state); },
          [&](const OpenInputMonitoringTapped&) {
            // Opens the access settings and sends nothing back.
            return E::run([open = dependencies_->keyTestClient.openAccessSettings](
                              Send<Action>, std::stop_token) { open(); });
          },
      },
      action);
}

// Loops until stopped, sending a Tick after each kPollInterval sleep. Because stop is checked
// after the sleep, a cancelled sleep ends the loop without a Tick. cancelInFlight makes a repeated
// Task replace the running loop rather than start a second one.
MenuBarFeature::E MenuBarFeature::startPoll() const {
  return E::run(
      [clock = dependencies_->clock](Send<Action> send, std::stop_token stop) {
        while (true) {
          clock->sleep(kPollInterval, stop);
          if (stop.stop_requested()) return;
          send(Tick{});
        }
      },
      {.id = CancelID::poll, .cancelInFlight = true});
}

// Reads the keyboard and loads the presets at the same time; the presets answer is dropped once
// its task has been stopped.
MenuBarFeature::E MenuBarFeature::panelAppeared() const {
  return E::merge(E::send(Refresh{}), E::run([presets = dependencies_->presetClient.presets](
                                                 Send<Action> send, std::stop_token stop) {
                    TaskContext::OriginScope origin(DiagnosticOrigin::menuBar);
                    auto result = resultOf([&] { return presets(); });
                    if (stop.stop_requested()) return;
                    send(PresetsLoaded{std::move(result)});
                  }));
}

// The check below runs after this one, so a keyboard without a vendor interface still has its
// snapshot cleared while writes are queued.
MenuBarFeature::E MenuBarFeature::refresh(State& state) const {
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  if (keyboard == nullptr || !keyboard->hasVendorInterface()) {
    state.snapshot = Loadable<VendorSnapshot>::idle();
    state.snapshotID.reset();
    // Drops any read still running for a keyboard that can no longer be read.
    return E::cancel(CancelID::refresh);
  }
  // Queued changes are overlaid on what is shown; a read now would only show
  // values that the writes are about to replace.
  if (state.pendingRequestCount() != 0 && state.currentSnapshot() != nullptr) return {};
  // The values of this keyboard stay on screen while it is read again; the
  // changes kept for a read that failed wait for one that succeeds.
  const auto started =
      state.snapshot.startRead(FollowedConfiguration<VendorSnapshot>::KeptAfterFailure::kept);
  // The keyboard is captured by value, so a later list update cannot change what is read. revision
  // and generation come from startRead, and snapshotLoaded drops the answer unless the snapshot
  // still judges them current. A new refresh cancels the one in flight.
  return E::run(
      [read = dependencies_->keyboardClient.vendorSnapshot,
       diagnostics = dependencies_->diagnostics, keyboard = *keyboard, revision = started.revision,
       generation = started.generation](Send<Action> send, std::stop_token stop) {
        TaskContext::OriginScope origin(DiagnosticOrigin::menuBar);
        auto result = resultOf([&] {
          return diagnostics.trace(DiagnosticOperation::refresh,
                                   currentDiagnosticOriginOrBackground(),
                                   [&] { return read(keyboard); });
        });
        if (stop.stop_requested()) return;
        send(SnapshotLoaded{keyboard.id, std::move(result), revision, generation});
      },
      {.id = CancelID::refresh, .cancelInFlight = true});
}

// An answer is stale if a newer read or change has moved the snapshot on, or if the selection
// moved to another keyboard or lost its vendor interface.
MenuBarFeature::E MenuBarFeature::snapshotLoaded(State& state, const SnapshotLoaded& loaded) const {
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  const bool stale = state.snapshot.judge(loaded.revision, loaded.generation) !=
                         FollowedConfiguration<VendorSnapshot>::Verdict::current ||
                     !sameKeyboard(keyboard, loaded.id) || !keyboard->hasVendorInterface();
  // Ignored answers still leave a diagnostic event.
  if (stale) return resultEvent(DiagnosticOperation::resultIgnored, DiagnosticOutcome::ignored);

  if (const auto* error = std::get_if<Error>(&loaded.result)) {
    state.errorMessage = error->userFacingMessage();
    // Values of this keyboard on screen stay; the notice shows beside them.
    state.snapshot.fail(error->userFacingMessage());
    return resultEvent(DiagnosticOperation::resultApplied, DiagnosticOutcome::failed);
  }

  // Only a successful read records which keyboard the snapshot belongs to and when it was taken.
  state.snapshot.take(std::get<VendorSnapshot>(loaded.result));
  state.snapshotID = loaded.id;
  state.errorMessage.reset();
  state.lastUpdated = dependencies_->now();
  return resultEvent(DiagnosticOperation::resultApplied, DiagnosticOutcome::success);
}

MenuBarFeature::E MenuBarFeature::keyboardsUpdated(State& state,
                                                   const KeyboardsUpdated& update) const {
  std::optional<KeyboardSummary> previous;
  // Copied by value because the pointer would dangle once state.keyboards is replaced.
  if (const KeyboardSummary* selected = state.selectedKeyboard()) previous = *selected;
  // The old list is kept so isStillValid can compare each request's interface ids.
  std::vector<KeyboardSummary> before = std::move(state.keyboards);
  state.keyboards = update.keyboards;
  std::erase_if(state.requests, [&](const Request& request) {
    return !request.isStillValid(state.keyboards, before);
  });

  // Pins the selection explicitly. A keyboard shown only through the first-in-list fallback stays
  // selected even if the new list orders another first; if it is gone, the new first keyboard is
  // chosen.
  if (previous) {
    if (findKeyboard(state.keyboards, previous->id) != nullptr) {
      state.selectedID = previous->id;
    } else if (!state.keyboards.empty()) {
      state.selectedID = state.keyboards.front().id;
    } else {
      state.selectedID.reset();
    }
  }

  const KeyboardSummary* now = state.selectedKeyboard();
  // True when a keyboard appeared where there was none, the last one vanished, or the selected id
  // changed.
  const bool anotherKeyboard = (previous.has_value() != (now != nullptr)) ||
                               (previous && now != nullptr && now->id != previous->id);
  // The same keyboard enumerated again with other interfaces may be another
  // device behind the same location.
  const bool reenumerated = previous && now != nullptr && now->id == previous->id &&
                            previous->vendorInterfaceIDs() != now->vendorInterfaceIDs();
  // Old values must not show for another device, so they are cleared and a fresh read is started.
  if (anotherKeyboard || reenumerated) {
    resetSnapshot(state);
    return E::send(Refresh{});
  }
  return {};
}

MenuBarFeature::E MenuBarFeature::selectKeyboard(State& state, const KeyboardID& id) const {
  // Unknown ids and the keyboard already shown are ignored, so re-selecting does not throw away
  // the snapshot.
  if (findKeyboard(state.keyboards, id) == nullptr) return {};
  if (sameKeyboard(state.selectedKeyboard(), id)) return {};
  state.selectedID = id;
  resetSnapshot(state);
  return E::send(Refresh{});
}

MenuBarFeature::E MenuBarFeature::configurationSynchronized(
    State& state, const ConfigurationSynchronized& synchronized) const {
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  // Changes made elsewhere only matter for the selected keyboard while it can be read.
  if (!sameKeyboard(keyboard, synchronized.keyboard) || !keyboard->hasVendorInterface()) return {};
  // Nothing more is done unless the snapshot took the change.
  if (!state.snapshot.follow(synchronized.change)) return {};
  // A read started before the change would bring the old values back.
  return E::cancel(CancelID::refresh);
}

// MARK: Quick changes

template <class MakePatch>
MenuBarFeature::E MenuBarFeature::changeLighting(State& state, MakePatch makePatch) const {
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  if (keyboard == nullptr || !keyboard->hasVendorInterface() ||
      state.currentSnapshot() == nullptr) {
    return {};
  }
  const auto displayed = state.displayedConfiguration();
  if (!displayed) return {};
  // Built from the displayed configuration, so a change stacks on the writes still queued, not on
  // the last read.
  const ProfileSettings current = displayed->activeProfileConfig().settings();
  const ProfilePatch patch = makePatch(current);
  // A change that changes nothing is not written (the shown effect, colour,
  // brightness or speed again, a brightness above 4 while 4 is shown).
  const ProfileFieldSet changed = patch.applied(current).changedFields(current);
  const bool changesSomething = std::any_of(patch.fields.begin(), patch.fields.end(),
                                            [&](ProfileField f) { return changed.contains(f); });
  if (!changesSomething) return {};
  // The patch goes to the profile active in the displayed configuration, which may be one still
  // being switched to.
  return enqueue(state, ConfigurationIntent::withProfilePatch(displayed->activeProfile, patch));
}

MenuBarFeature::E MenuBarFeature::applyPreset(State& state, const UUID& id) const {
  const auto preset = std::find_if(state.presets.begin(), state.presets.end(),
                                   [&](const ProfilePreset& p) { return p.id == id; });
  if (preset == state.presets.end()) return {};
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  if (keyboard == nullptr) return {};
  // A preset without a product id fits every model; one from another product only sets the error
  // message.
  if (preset->productID && *preset->productID != keyboard->id.productID) {
    state.errorMessage = "预设「" + preset->name + "」来自其他型号";
    return {};
  }
  const KeyboardModel* model = state.selectedModel();
  if (model == nullptr) return {};
  const ProfilePatch patch = preset->patch(*model);
  // The preset's patch replaces whatever is shown, but still goes through the checks that skip
  // changes that change nothing.
  return changeLighting(state, [&](const ProfileSettings&) { return patch; });
}

MenuBarFeature::E MenuBarFeature::activateProfile(State& state, int index) const {
  const KeyboardModel* model = state.selectedModel();
  if (!state.canConfigure() || model == nullptr) return {};
  // For a model with 3 profiles, only indices 0 to 2 are accepted.
  if (index < 0 || index >= model->profileCount) return {};
  if (const auto displayed = state.displayedConfiguration();
      displayed && displayed->activeProfile == index) {
    return {};
  }
  return enqueue(state, ConfigurationIntent::withActiveProfile(index));
}

MenuBarFeature::E MenuBarFeature::enqueue(State& state, ConfigurationIntent intent) const {
  const KeyboardSummary* keyboard = state.selectedKeyboard();
  if (keyboard == nullptr || !state.canConfigure()) return {};
  const UUID id = dependencies_->uuid();
  // Incremented before use, so the first request gets sequence 1 and 0 can mean nothing confirmed.
  state.requestSequence += 1;
  state.requests.push_back(Request{id, keyboard->id, intent, state.requestSequence});
  // Marks the snapshot as changed, so a read already started is judged stale when it answers.
  state.snapshot.touch();
  state.errorMessage.reset();
  // Not cancellable: a write that has started always reports.
  return E::merge(
      E::cancel(CancelID::refresh),
      E::run([apply = dependencies_->configurationClient.applyIntent, keyboard = *keyboard,
              intent = std::move(intent), id](Send<Action> send, std::stop_token stop) {
        TaskContext::OriginScope origin(DiagnosticOrigin::menuBar);
        auto result = resultOf([&] { return apply(intent, keyboard); });
        if (stop.stop_requested()) return;
        send(IntentFinished{id, keyboard.id, std::move(result)});
      }));
}

// Handles a write's answer. The request is removed first, so pendingRequestCount already leaves it
// out below.
MenuBarFeature::E MenuBarFeature::intentFinished(State& state,
                                                 const IntentFinished& finished) const {
  const auto found = std::find_if(
      state.requests.begin(), state.requests.end(),
      [&](const Request& r) { return r.id == finished.id && r.keyboardID == finished.keyboardID; });
  // Dropped with its keyboard.
  if (found == state.requests.end()) return {};
  const std::uint64_t sequence = found->sequence;
  // Erased by id alone, across every keyboard.
  std::erase_if(state.requests, [&](const Request& r) { return r.id == finished.id; });

  // A later request of this keyboard has been confirmed already.
  if (const auto confirmed = state.confirmedSequence.find(finished.keyboardID);
      confirmed != state.confirmedSequence.end() && sequence < confirmed->second) {
    return {};
  }

  const KeyboardSummary* keyboard = state.selectedKeyboard();
  const bool isSelected = sameKeyboard(keyboard, finished.keyboardID);
  if (const auto* error = std::get_if<Error>(&finished.result)) {
    // A failed write for a keyboard not on screen leaves no message.
    if (!isSelected) return {};
    state.errorMessage = error->userFacingMessage();
    // Read back what the keyboard really holds once the last change answered.
    if (state.pendingRequestCount() == 0) return E::send(Refresh{});
    return {};
  }

  const auto& written = std::get<KeyboardConfiguration>(finished.result);
  // Recorded for any keyboard, so overlays stop at this sequence once that keyboard is shown
  // again.
  state.confirmedSequence[finished.keyboardID] = sequence;
  std::optional<KeyboardConfiguration> old;
  if (isSelected) {
    // Taken before follow so an unchanged write can be told apart below; for a keyboard not on
    // screen old stays empty and the change is always reported.
    if (const VendorSnapshot* current = state.currentSnapshot()) old = current->configuration;
    state.snapshot.follow(ConfigurationChange::configuration(written));
    state.errorMessage.reset();
  }
  // No delegate when the keyboard already held exactly what was written.
  if (old && *old == written) return {};
  return E::send(Delegate{
      ConfigurationChanged{finished.keyboardID, ConfigurationChange::configuration(written)}});
}

// MARK: Helpers

void MenuBarFeature::resetSnapshot(State& state) {
  // abandon runs on the old snapshot before it is replaced. The message and the time go too, since
  // they belonged to the previous keyboard.
  state.snapshot.abandon();
  state.snapshot = Loadable<VendorSnapshot>::idle();
  state.snapshotID.reset();
  state.errorMessage.reset();
  state.lastUpdated.reset();
}

// Sends no action; it only emits the diagnostic under the menu-bar origin.
MenuBarFeature::E MenuBarFeature::resultEvent(DiagnosticOperation operation,
                                              DiagnosticOutcome outcome) const {
  return E::run([diagnostics = dependencies_->diagnostics, operation, outcome](Send<Action>,
                                                                               std::stop_token) {
    TaskContext::OriginScope origin(DiagnosticOrigin::menuBar);
    diagnostics.emit(operation, TraceContext::current(), currentDiagnosticOriginOrBackground(),
                     outcome);
  });
}

// MARK: Test reports

namespace {

// Reduces the snapshot to its state name; a loaded one gives the active profile, its settings, the
// profile count and the battery when there is one.
Json describe(const Loadable<VendorSnapshot>& snapshot) {
  return std::visit(Overloaded{
                        [](const Loadable<VendorSnapshot>::Idle&) { return Json("idle"); },
                        [](const Loadable<VendorSnapshot>::Loading&) { return Json("loading"); },
                        [](const Loadable<VendorSnapshot>::Failed& failed) {
                          return Json{{"failed", failed.message}};
                        },
                        [](const Loadable<VendorSnapshot>::Loaded& loaded) {
                          Json json;
                          json["activeProfile"] = loaded.value.configuration.activeProfile;
                          json["settings"] =
                              loaded.value.configuration.activeProfileConfig().settings();
                          json["profiles"] = loaded.value.configuration.profiles.size();
                          if (loaded.value.battery) json["battery"] = loaded.value.battery->percent;
                          return Json{{"loaded", json}};
                        },
                    },
                    snapshot.state());
}

}  // namespace

// Absent optional fields are left out, except batteryText, which becomes an empty string.
// lastUpdated is written as the raw tick count since the epoch.
void to_json(Json& json, const MenuBarFeature::State& state) {
  json = Json::object();
  Json keyboards = Json::array();
  for (const auto& keyboard : state.keyboards) keyboards.push_back(keyboard.id.description());
  json["keyboards"] = keyboards;
  if (state.selectedID) json["selectedID"] = state.selectedID->description();
  json["snapshot"] = describe(state.snapshot);
  if (state.snapshotID) json["snapshotID"] = state.snapshotID->description();
  json["snapshotRevision"] = state.snapshot.revision;
  json["snapshotGeneration"] = state.snapshot.generation;
  json["snapshotPending"] = state.snapshot.pending.size();
  Json requests = Json::array();
  for (const auto& request : state.requests) {
    requests.push_back({{"id", request.id},
                        {"keyboardID", request.keyboardID.description()},
                        {"sequence", request.sequence}});
  }
  json["requests"] = requests;
  json["requestSequence"] = state.requestSequence;
  Json confirmed = Json::object();
  for (const auto& [id, sequence] : state.confirmedSequence) confirmed[id.description()] = sequence;
  json["confirmedSequence"] = confirmed;
  Json presets = Json::array();
  for (const auto& preset : state.presets) presets.push_back(preset.name);
  json["presets"] = presets;
  if (state.errorMessage) json["errorMessage"] = *state.errorMessage;
  if (state.lastUpdated) json["lastUpdated"] = state.lastUpdated->time_since_epoch().count();
  json["showsBatteryInLabel"] = state.showsBatteryInLabel.value();
  json["label"] = {{"isConnected", state.label.isConnected},
                   {"batteryText", state.label.batteryText.value_or("")},
                   {"accessibilityValue", state.label.accessibilityValue}};
}

}  // namespace orvane
