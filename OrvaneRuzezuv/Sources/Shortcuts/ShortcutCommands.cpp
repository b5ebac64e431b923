/*
 * Turns text arguments into typed intent inputs and runs the matching intent. The change actions
 * answer with the intent's dialog, and the two reads answer with the whole result. Every text is
 * parsed before perform() is called, so a bad argument throws ShortcutArgumentError before
 * anything is sent to a keyboard. Refusal messages take the parameter's title from the action
 * descriptions. Entity lookups build a fresh KeyboardEntityQuery or PresetEntityQuery on the held
 * automation dependency for each call.
 */
#include "Shortcuts/ShortcutCommands.hpp"

#include <optional>
#include <stdexcept>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "Shortcuts/ApplyPresetIntent.hpp"
#include "Shortcuts/BrightnessLevel.hpp"
#include "Shortcuts/GetBatteryIntent.hpp"
#include "Shortcuts/GetKeyboardStatusIntent.hpp"
#include "Shortcuts/KeyboardEntityQuery.hpp"
#include "Shortcuts/LightingColorOption.hpp"
#include "Shortcuts/LightingEffectOption.hpp"
#include "Shortcuts/OrvaneShortcuts.hpp"
#include "Shortcuts/PresetEntityQuery.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/SetBrightnessIntent.hpp"
#include "Shortcuts/SetLightingColorIntent.hpp"
#include "Shortcuts/SetLightingEffectIntent.hpp"
#include "Shortcuts/SetLightingSpeedIntent.hpp"
#include "Shortcuts/SetSleepTimersIntent.hpp"
#include "Shortcuts/ShortcutAction.hpp"
#include "Shortcuts/ShortcutArgumentError.hpp"
#include "Shortcuts/SpeedLevel.hpp"
#include "Shortcuts/SwitchProfileIntent.hpp"
#include "Shortcuts/TurnOffBacklightIntent.hpp"

namespace orvane {

namespace {

using A = ShortcutAction;

// The title of an action's parameter, which the refusals name.
const std::string& title(ShortcutAction action, std::string_view name) {
  // Linear search of the action's description; every name passed in this file appears there, so
  // reaching the throw means a name and the table disagree.
  for (const auto& parameter : describe(action).parameters) {
    if (parameter.name == name) return parameter.title;
  }
  throw std::logic_error("the action has no such parameter");
}

template <class Option>
Option requiredOption(std::string_view text, ShortcutAction action, std::string_view name) {
  // An empty text gets no special case here, unlike optionalProfile and wholeNumber; it is refused
  // unless optionFromRawValue accepts it.
  if (auto option = optionFromRawValue<Option>(text)) return *option;
  // The refusal lists every case's raw value in table order; for a speed of "6" the list reads
  // 1、2、3、4、5 from the SpeedLevel table.
  std::vector<std::string> allowed;
  for (const auto& entry : optionTable<Option>().cases()) allowed.push_back(entry.rawValue);
  throw ShortcutArgumentError(std::string(name),
                              title(action, name) + ShortcutArgumentError::quoted(text) +
                                  "不是可选的值，可选：" + joined(allowed, "、"));
}

UUID presetIdentifier(std::string_view text) {
  // The refusal always names the preset parameter of applyPreset, even when presets(identifiers)
  // is the caller.
  if (const auto id = UUID::parse(text)) return *id;
  throw ShortcutArgumentError("preset", title(A::applyPreset, "preset") +
                                            ShortcutArgumentError::quoted(text) +
                                            "不是预设标识（UUID）");
}

std::optional<ProfileSlot> optionalProfile(std::string_view text, ShortcutAction action) {
  // Empty leaves the profile unset, which stands for the active profile; any other text must be a
  // ProfileSlot raw value and is refused under the name "profile".
  if (text.empty()) return std::nullopt;
  return requiredOption<ProfileSlot>(text, action, "profile");
}

std::optional<std::int64_t> wholeNumber(std::string_view text, ShortcutAction action,
                                        std::string_view name) {
  if (text.empty()) return std::nullopt;
  // A minus but no plus, as a shortcut has always taken them.
  const auto value = parseInteger<std::int64_t>(text, {.sign = IntegerSign::minus});
  // No range check is made here, so "-5" is returned as -5 unchanged.
  if (!value) {
    throw ShortcutArgumentError(
        std::string(name), title(action, name) + ShortcutArgumentError::quoted(text) + "不是整数");
  }
  return value;
}

}  // namespace

std::optional<KeyboardEntity> ShortcutCommands::keyboardEntity(std::string_view text) const {
  // Empty leaves the keyboard unchosen; otherwise the query is asked for this one identifier, and
  // an empty answer means the text was no keyboard identifier.
  if (text.empty()) return std::nullopt;
  auto found = KeyboardEntityQuery(automation_).entities({std::string(text)});
  if (found.empty()) {
    throw ShortcutArgumentError("keyboard", "键盘" + ShortcutArgumentError::quoted(text) +
                                                "不是键盘标识，格式为 "
                                                "VVVV:PPPP@LLLLLLLL（十六进制）");
  }
  return std::move(found.front());
}

// MARK: Reads

IntentResult<KeyboardStatusEntity> ShortcutCommands::getKeyboardStatus(
    std::string_view keyboard) const {
  return GetKeyboardStatusIntent{keyboardEntity(keyboard), automation_}.perform();
}

IntentResult<std::int64_t> ShortcutCommands::getBattery(std::string_view keyboard) const {
  return GetBatteryIntent{keyboardEntity(keyboard), automation_}.perform();
}

// MARK: Changes

std::string ShortcutCommands::switchProfile(std::string_view profile,
                                            std::string_view keyboard) const {
  // Each change method parses its required value first. The braced initializer then evaluates
  // profile and keyboard left to right, as list-initialization guarantees. So when several texts
  // are bad, the refusal thrown is the one for the earliest parameter.
  const auto slot = requiredOption<ProfileSlot>(profile, A::switchProfile, "profile");
  return SwitchProfileIntent{slot, keyboardEntity(keyboard), automation_}.perform().dialog;
}

std::string ShortcutCommands::setLightingEffect(std::string_view effect, std::string_view profile,
                                                std::string_view keyboard) const {
  const auto option = requiredOption<LightingEffectOption>(effect, A::setLightingEffect, "effect");
  return SetLightingEffectIntent{option, optionalProfile(profile, A::setLightingEffect),
                                 keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::setBrightness(std::string_view brightness, std::string_view profile,
                                            std::string_view keyboard) const {
  const auto level = requiredOption<BrightnessLevel>(brightness, A::setBrightness, "brightness");
  return SetBrightnessIntent{level, optionalProfile(profile, A::setBrightness),
                             keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::turnOffBacklight(std::string_view profile,
                                               std::string_view keyboard) const {
  return TurnOffBacklightIntent{optionalProfile(profile, A::turnOffBacklight),
                                keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::setLightingSpeed(std::string_view speed, std::string_view profile,
                                               std::string_view keyboard) const {
  const auto level = requiredOption<SpeedLevel>(speed, A::setLightingSpeed, "speed");
  return SetLightingSpeedIntent{level, optionalProfile(profile, A::setLightingSpeed),
                                keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::setLightingColor(std::string_view color, std::string_view hex,
                                               std::string_view profile,
                                               std::string_view keyboard) const {
  const auto option = requiredOption<LightingColorOption>(color, A::setLightingColor, "color");
  std::optional<std::string> typed;
  // Only an empty text leaves hex unset; a blank or malformed hex is passed on as typed.
  if (!hex.empty()) typed = std::string(hex);
  return SetLightingColorIntent{option, typed, optionalProfile(profile, A::setLightingColor),
                                keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::setSleepTimers(std::string_view sleepSeconds,
                                             std::string_view deepSleepMinutes,
                                             std::string_view profile,
                                             std::string_view keyboard) const {
  // Seconds are parsed before minutes, so a bad seconds text is reported even when minutes is bad
  // too; either may be empty and stays unset.
  const auto seconds = wholeNumber(sleepSeconds, A::setSleepTimers, "sleepSeconds");
  const auto minutes = wholeNumber(deepSleepMinutes, A::setSleepTimers, "deepSleepMinutes");
  return SetSleepTimersIntent{seconds, minutes, optionalProfile(profile, A::setSleepTimers),
                              keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

std::string ShortcutCommands::applyPreset(std::string_view preset, std::string_view profile,
                                          std::string_view keyboard) const {
  // A malformed UUID is refused before the preset store is read.
  const UUID id = presetIdentifier(preset);
  // The preset as stored now names it in the answer; one deleted meanwhile
  // is refused by keyboard automation as deleted.
  auto found = PresetEntityQuery(automation_).entities(std::vector<UUID>{id});
  // When the store has no such preset, the entity carries only the id.
  PresetEntity entity = found.empty() ? PresetEntity{id, "", std::nullopt} : found.front();
  return ApplyPresetIntent{std::move(entity), optionalProfile(profile, A::applyPreset),
                           keyboardEntity(keyboard), automation_}
      .perform()
      .dialog;
}

// MARK: Entities

std::vector<KeyboardEntity> ShortcutCommands::keyboards() const {
  // Errors from the automation are not caught here.
  return KeyboardEntityQuery(automation_).suggestedEntities();
}

std::vector<KeyboardEntity> ShortcutCommands::keyboards(
    const std::vector<std::string>& identifiers) const {
  // Identifiers pass to the query as unparsed text; the query decides which of them yield an
  // entity.
  return KeyboardEntityQuery(automation_).entities(identifiers);
}

std::vector<PresetEntity> ShortcutCommands::presets() const {
  return PresetEntityQuery(automation_).allEntities();
}

std::vector<PresetEntity> ShortcutCommands::presets(
    const std::vector<std::string>& identifiers) const {
  std::vector<UUID> ids;
  // Every text is converted before the query runs, so one non-UUID throws and nothing is returned
  // for the rest.
  for (const auto& text : identifiers) ids.push_back(presetIdentifier(text));
  return PresetEntityQuery(automation_).entities(ids);
}

std::vector<PresetEntity> ShortcutCommands::searchPresets(std::string_view text) const {
  // The text goes to the query unchanged, an empty one included.
  return PresetEntityQuery(automation_).entities(text);
}

// MARK: App shortcuts

std::string ShortcutCommands::runAppShortcut(std::string_view name) const {
  // Each of the three runners below leaves the keyboard unchosen, and the backlight runner leaves
  // the profile unset as well.
  const AppShortcut& shortcut = OrvaneShortcuts::runnable(name);
  // Every enumerator is listed without a default, so a compiler's switch warning flags an action
  // added later; the cases that break have no runner here and end at the logic_error.
  switch (shortcut.action) {
    case A::getKeyboardStatus:
      return GetKeyboardStatusIntent{std::nullopt, automation_}.perform().dialog;
    case A::getBattery:
      return GetBatteryIntent{std::nullopt, automation_}.perform().dialog;
    case A::turnOffBacklight:
      return TurnOffBacklightIntent{std::nullopt, std::nullopt, automation_}.perform().dialog;
    case A::switchProfile:
    case A::setLightingEffect:
    case A::setBrightness:
    case A::setLightingSpeed:
    case A::setLightingColor:
    case A::setSleepTimers:
    case A::applyPreset:
      break;
  }
  throw std::logic_error("an app shortcut that runs without values has no runner");
}

}  // namespace orvane
