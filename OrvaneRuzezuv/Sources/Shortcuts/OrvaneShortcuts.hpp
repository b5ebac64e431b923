#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Shortcuts/ShortcutAction.hpp"

namespace orvane {

// One phrase that starts an app shortcut: an optional leading word, the
// application's name, a literal, and in some phrases the action's main
// parameter at the end.
struct AppShortcutPhrase {
  std::string leading;  // "" or "用"
  std::string literal;
  std::optional<std::string> parameter;  // the parameter's name ("profile")

  // The phrase with the application's name filled in and the parameter
  // shown as `parameterText` (its placeholder "{name}" by default).
  std::string text(std::string_view applicationName,
                   std::optional<std::string_view> parameterText = std::nullopt) const;

  friend bool operator==(const AppShortcutPhrase&, const AppShortcutPhrase&) = default;
};

// A shortcut offered as soon as the application is installed: an action with
// its phrases, short title and symbol. Linux has no registry of spoken
// phrases, so the table is data: the desktop file lists the shortcuts whose
// action runs with every parameter empty as desktop actions, and the D-Bus
// service lists the whole table and runs those shortcuts by name.
struct AppShortcut {
  std::string name;  // the desktop action's identifier ("backlight-off")
  ShortcutAction action;
  std::vector<AppShortcutPhrase> phrases;
  std::string shortTitle;
  std::string systemImageName;

  // True when the action runs with every parameter empty, so that the
  // shortcut can be started without asking anything.
  bool isParameterless() const { return describe(action).runsWithoutValues(); }

  friend bool operator==(const AppShortcut&, const AppShortcut&) = default;
};

namespace OrvaneShortcuts {

// The application's name as phrases say it.
inline constexpr std::string_view applicationName = "ORVANE Ruzezuv";
// The colour of the shortcut tiles.
inline constexpr std::string_view shortcutTileColor = "red";

// The nine app shortcuts in the order they are offered; the sleep-timer
// action has none.
const std::vector<AppShortcut>& appShortcuts();

// The shortcut of that name, else null.
const AppShortcut* find(std::string_view name);

// The shortcut of that name when it runs without asking anything: what a
// desktop action may start. ShortcutArgumentError otherwise.
const AppShortcut& runnable(std::string_view name);

}  // namespace OrvaneShortcuts

}  // namespace orvane
