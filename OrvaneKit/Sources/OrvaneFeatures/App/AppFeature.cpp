#include "OrvaneFeatures/App/AppFeature.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"

namespace orvane {

namespace {

using KF = KeyboardFeature;

// Follows `subscribe`'s stream until it ends or the effect is cancelled,
// sending each element as `wrap(element)`. An element in hand when the
// effect is cancelled is dropped.
template <class T, class Wrap>
Effect<AppFeature::Action> listen(std::function<AsyncStream<T>()> subscribe, Wrap wrap) {
  return Effect<AppFeature::Action>::run([subscribe = std::move(subscribe), wrap = std::move(wrap)](
                                             Send<AppFeature::Action> send, std::stop_token stop) {
    AsyncStream<T> stream = subscribe();
    while (std::optional<T> element = stream.next(stop)) {
      if (stop.stop_requested()) return;
      send(wrap(std::move(*element)));
    }
  });
}

// The list with each identifier once, at its first place. The keyboard
// service never names one twice; should a list do so, the page keeps to the
// first summary, as the list's order already puts it first.
std::vector<KeyboardSummary> uniqueByID(const std::vector<KeyboardSummary>& list) {
  std::vector<KeyboardSummary> unique;
  unique.reserve(list.size());
  for (const KeyboardSummary& keyboard : list) {
    const bool listed = std::any_of(unique.begin(), unique.end(), [&](const KeyboardSummary& seen) {
      return seen.id == keyboard.id;
    });
    if (!listed) unique.push_back(keyboard);
  }
  return unique;
}

Effect<AppFeature::Action> toPage(KF::Action action) {
  return Effect<AppFeature::Action>::send(AppFeature::Detail{std::move(action)});
}

// A configuration change for the shown keyboard's editor and overview, and
// for the tray.
Effect<AppFeature::Action> toEditor(const ConfigurationSynchronized& change) {
  return toPage(KF::Configuration{change});
}
Effect<AppFeature::Action> toOverview(const ConfigurationSynchronized& change) {
  return toPage(KF::Info{change});
}
Effect<AppFeature::Action> toMenuBar(const ConfigurationSynchronized& change) {
  return Effect<AppFeature::Action>::send(AppFeature::MenuBar{change});
}

}  // namespace

AppFeature::State::State() = default;

AppFeature::State::State(const UserSettings& userSettings)
    : menuBar(userSettings.showBatteryInMenuBar), settings(userSettings) {}

const KeyboardSummary* AppFeature::State::keyboard(const KeyboardID& id) const {
  const auto found =
      std::find_if(keyboards.begin(), keyboards.end(),
                   [&](const KeyboardSummary& keyboard) { return keyboard.id == id; });
  return found == keyboards.end() ? nullptr : &*found;
}

std::optional<KeyboardID> AppFeature::State::selection() const {
  if (!detail) return std::nullopt;
  return detail->keyboard.id;
}

AppFeature::AppFeature(std::shared_ptr<const Dependencies> dependencies)
    : dependencies_(dependencies),
      menuBar_(dependencies),
      diagnostics_(dependencies),
      settings_(dependencies),
      keyboard_(dependencies) {}

AppFeature::E AppFeature::reduce(State& state, const Action& action) {
  return combine(state, action, scope<&State::menuBar, MenuBar>(menuBar_),
                 scope<&State::diagnostics, Diagnostics>(diagnostics_),
                 scope<&State::settings, Settings>(settings_),
                 ifLet<&State::detail, Detail>(
                     keyboard_, [this](State& s, const Action& a) { return core(s, a); }));
}

AppFeature::E AppFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const Task&) { return task(state); },
          [&](const KeyboardsUpdated& updated) {
            return keyboardsUpdated(state, updated.keyboards);
          },
          [&](const SelectKeyboard& select) { return selectKeyboard(state, select.id); },
          [&](const ExternalConfigurationChanged& changed) {
            return externalConfigurationChanged(state, changed.change);
          },
          [&](const Detail& page) { return detail(state, page.action); },
          [&](const MenuBar& tray) { return menuBar(state, tray.action); },
          // The diagnostics and settings windows' actions are their own.
          [](const Diagnostics&) -> E { return {}; },
          [](const Settings&) -> E { return {}; },
      },
      action);
}

AppFeature::E AppFeature::task(State& state) const {
  // The application sends Task at launch and the main window each time it
  // is shown: one subscription of each kind for the life of the store.
  if (state.hasStarted) return {};
  state.hasStarted = true;
  return E::merge(
      listen<std::vector<KeyboardSummary>>(
          dependencies_->keyboardClient.updates,
          [](std::vector<KeyboardSummary> list) { return KeyboardsUpdated{std::move(list)}; }),
      listen<ExternalConfigurationChange>(dependencies_->configurationChangeClient.changes,
                                          [](ExternalConfigurationChange change) {
                                            return ExternalConfigurationChanged{std::move(change)};
                                          }),
      E::send(MenuBar{MenuBarFeature::Task{}}));
}

AppFeature::E AppFeature::keyboardsUpdated(State& state,
                                           const std::vector<KeyboardSummary>& list) const {
  state.keyboards = uniqueByID(list);
  // The tray keeps a selection of its own: it gets every list as it came.
  E menuBar = E::send(MenuBar{MenuBarFeature::KeyboardsUpdated{list}});
  if (!state.detail) {
    // A page built now starts from its keyboard's summary: nothing to tell it.
    if (!state.keyboards.empty()) state.detail = page(state.keyboards.front());
    return menuBar;
  }
  // A page is never replaced or dropped by a list: a keyboard that has gone
  // stays shown, disconnected, until the user picks another.
  const KeyboardSummary& current = state.detail->keyboard;
  const KeyboardSummary* found = state.keyboard(current.id);
  if (found != nullptr && current.hasVendorInterface() && found->hasVendorInterface() &&
      current.vendorInterfaceIDs() != found->vendorInterfaceIDs()) {
    // Other vendor interfaces behind the same identifier: the keyboard was
    // enumerated again (a restart, another device on the port). The page sees
    // it go and come back, so that every section drops what it held of the
    // old interfaces and reads the keyboard again.
    return E::merge(std::move(menuBar), E::concatenate(toPage(KF::KeyboardUpdated{std::nullopt}),
                                                       toPage(KF::KeyboardUpdated{*found})));
  }
  std::optional<KeyboardSummary> summary;
  if (found != nullptr) summary = *found;
  return E::merge(std::move(menuBar), toPage(KF::KeyboardUpdated{std::move(summary)}));
}

AppFeature::E AppFeature::selectKeyboard(State& state, const std::optional<KeyboardID>& id) const {
  if (state.selection() == id) return {};
  // A flash or a configuration write holds the page on its keyboard.
  if (state.detail && state.detail->isBusy()) return {};
  const KeyboardSummary* chosen = id ? state.keyboard(*id) : nullptr;
  if (chosen != nullptr) {
    state.detail = page(*chosen);
  } else {
    state.detail = std::nullopt;
  }
  // The previous page's effects end with it (ifLet); the new page starts
  // from its summary.
  return {};
}

AppFeature::E AppFeature::externalConfigurationChanged(
    State& state, const ExternalConfigurationChange& change) const {
  const ConfigurationSynchronized synchronized{change.keyboardID, change.change};
  E menuBar = toMenuBar(synchronized);
  if (state.selection() != change.keyboardID) return menuBar;
  return E::merge(std::move(menuBar), toEditor(synchronized), toOverview(synchronized));
}

AppFeature::E AppFeature::detail(State&, const KF::Action& action) const {
  // The editor wrote a change: the tray and the overview learn of it, the
  // editor already holds it. The tray decides itself whether it shows that
  // keyboard.
  const auto* editor = std::get_if<KF::Configuration>(&action);
  if (editor == nullptr) return {};
  const auto* delegate = std::get_if<ConfigurationFeature::Delegate>(&editor->action);
  if (delegate == nullptr) return {};
  const auto& changed = std::get<ConfigurationFeature::ConfigurationChanged>(delegate->action);
  const ConfigurationSynchronized synchronized{changed.keyboard, changed.change};
  return E::merge(toMenuBar(synchronized), toOverview(synchronized));
}

AppFeature::E AppFeature::menuBar(State& state, const MenuBarFeature::Action& action) const {
  // The tray wrote a quick change: the shown page learns of it when it shows
  // that keyboard; the tray already holds it.
  const auto* delegate = std::get_if<MenuBarFeature::Delegate>(&action);
  if (delegate == nullptr) return {};
  const auto& changed = std::get<MenuBarFeature::ConfigurationChanged>(delegate->action);
  if (state.selection() != changed.id) return {};
  const ConfigurationSynchronized synchronized{changed.id, changed.change};
  return E::merge(toEditor(synchronized), toOverview(synchronized));
}

KeyboardFeature::State AppFeature::page(const KeyboardSummary& keyboard) const {
  return KeyboardFeature::State(keyboard, dependencies_->userSettings.experimentalCustomFirmware);
}

}  // namespace orvane
