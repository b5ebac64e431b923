#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// The ten shortcut actions, in the order in which they are offered.
enum class ShortcutAction {
  getKeyboardStatus,
  getBattery,
  switchProfile,
  setLightingEffect,
  setBrightness,
  turnOffBacklight,
  setLightingSpeed,
  setLightingColor,
  setSleepTimers,
  applyPreset,
};

// One parameter of an action as the user fills it in.
struct ShortcutParameter {
  std::string name;  // as in code and on the bus ("profile")
  std::string title;
  std::optional<std::string> description;
  bool isOptional = false;
  // Whole numbers are entered with a stepper over this range.
  std::optional<ClosedIntRange> stepperRange;

  friend bool operator==(const ShortcutParameter&, const ShortcutParameter&) = default;
};

// What the user sees of an action before it runs: its title, the summary
// sentence with "{name}" where a parameter stands, and its parameters.
struct ShortcutActionDescription {
  ShortcutAction action;
  std::string typeName;  // "SwitchProfileIntent"
  std::string title;
  std::string summary;
  std::vector<ShortcutParameter> parameters;  // in declaration order
  std::vector<std::string> listedParameters;  // shown under the summary

  // True when the action can run with every parameter left empty.
  bool runsWithoutValues() const;

  friend bool operator==(const ShortcutActionDescription&,
                         const ShortcutActionDescription&) = default;
};

// The ten descriptions, in the order of ShortcutAction.
const std::vector<ShortcutActionDescription>& shortcutActions();
const ShortcutActionDescription& describe(ShortcutAction action);

}  // namespace orvane
