#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "OrvaneCore/Automation/ExternalConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneFeatures/App/KeyboardFeature.hpp"
#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Settings/SettingsFeature.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/OptionalChild.hpp"

namespace orvane {

struct Dependencies;
struct UserSettings;

// The root of the application's features, one store of it for the life of
// the process: the connected keyboards, the page of the keyboard the main
// window shows, the tray panel, the diagnostics window and the settings
// window. Its first Task starts the two listeners (keyboard lists and the
// configuration changes other parties made) and the tray panel's own work.
// It decides when the page is built, kept, replaced or dropped, and carries
// every configuration change one part of the application learns of to the
// others that show that keyboard's configuration (never back to where it
// came from).
class AppFeature {
 public:
  struct State {
    // Over settings of their own that read their defaults: previews and tests.
    State();
    // Bound to the application's settings: the tray's battery switch and the
    // settings window's three.
    explicit State(const UserSettings& settings);

    // The connected keyboards in the order of the last list, each identifier
    // once.
    std::vector<KeyboardSummary> keyboards;
    // The shown keyboard's page; it stays on its keyboard while the keyboard
    // is gone (disconnected) until the user picks another.
    OptionalChild<KeyboardFeature::State> detail;
    MenuBarFeature::State menuBar;
    DiagnosticsFeature::State diagnostics;
    SettingsFeature::State settings;
    // Set by the first Task; never cleared.
    bool hasStarted = false;

    // The listed keyboard of `id`; null when it is not listed.
    const KeyboardSummary* keyboard(const KeyboardID& id) const;
    // The shown keyboard's identifier; none without a page.
    std::optional<KeyboardID> selection() const;

    friend bool operator==(const State&, const State&) = default;
  };

  // From the keyboard listener: the whole list now.
  struct KeyboardsUpdated {
    std::vector<KeyboardSummary> keyboards;
  };
  // From the main window: the keyboard to show (none: no page).
  struct SelectKeyboard {
    std::optional<KeyboardID> id;
  };
  // From the configuration-change listener.
  struct ExternalConfigurationChanged {
    ExternalConfigurationChange change;
  };
  struct Detail {
    KeyboardFeature::Action action;
  };
  struct MenuBar {
    MenuBarFeature::Action action;
  };
  struct Diagnostics {
    DiagnosticsFeature::Action action;
  };
  struct Settings {
    SettingsFeature::Action action;
  };
  // From the application at launch and from the main window each time it is
  // shown; only the first starts anything.
  struct Task {};

  using Action = std::variant<KeyboardsUpdated, SelectKeyboard, ExternalConfigurationChanged,
                              Detail, MenuBar, Diagnostics, Settings, Task>;

  explicit AppFeature(std::shared_ptr<const Dependencies> dependencies);

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  E task(State& state) const;
  E keyboardsUpdated(State& state, const std::vector<KeyboardSummary>& list) const;
  E selectKeyboard(State& state, const std::optional<KeyboardID>& id) const;
  E externalConfigurationChanged(State& state, const ExternalConfigurationChange& change) const;
  E detail(State& state, const KeyboardFeature::Action& action) const;
  E menuBar(State& state, const MenuBarFeature::Action& action) const;
  // A new page for `keyboard`, following the application's switch.
  KeyboardFeature::State page(const KeyboardSummary& keyboard) const;

  std::shared_ptr<const Dependencies> dependencies_;
  MenuBarFeature menuBar_;
  DiagnosticsFeature diagnostics_;
  SettingsFeature settings_;
  KeyboardFeature keyboard_;
};

}  // namespace orvane
