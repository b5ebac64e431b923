#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Support/CaseError.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The cases of AutomationError, named through it.
struct AutomationErrorCases {
  // No keyboard was named and several could be meant: the candidates.
  struct AmbiguousKeyboard {
    std::vector<KeyboardSummary> candidates;
    friend bool operator==(const AmbiguousKeyboard&, const AmbiguousKeyboard&) = default;
  };
  // The model has no such setting.
  struct FieldUnsupported {
    ProfileField field = ProfileField::effect;
    KeyboardModel model;
    friend bool operator==(const FieldUnsupported&, const FieldUnsupported&) = default;
  };
  // The model has no effect of that name (the text as the caller gave it).
  struct UnknownEffect {
    std::string name;
    KeyboardModel model;
    friend bool operator==(const UnknownEffect&, const UnknownEffect&) = default;
  };
  // A value outside the accepted range, exactly as the caller gave it.
  struct ValueOutOfRange {
    ProfileField field = ProfileField::brightness;
    std::int64_t value = 0;
    friend bool operator==(const ValueOutOfRange&, const ValueOutOfRange&) = default;
  };
  // A 0-based profile index the model does not have.
  struct ProfileOutOfRange {
    std::int64_t profile = 0;
    KeyboardModel model;
    friend bool operator==(const ProfileOutOfRange&, const ProfileOutOfRange&) = default;
  };
  // A battery reading asked of a wired model.
  struct NoBattery {
    KeyboardModel model;
    friend bool operator==(const NoBattery&, const NoBattery&) = default;
  };
  // Neither a word for a random colour nor a hexadecimal colour (the text as given).
  struct InvalidColor {
    std::string text;
    friend bool operator==(const InvalidColor&, const InvalidColor&) = default;
  };
  struct PresetNotFound {
    UUID id;
    friend bool operator==(const PresetNotFound&, const PresetNotFound&) = default;
  };
  // The preset was saved for another product.
  struct PresetIncompatible {
    std::string name;
    friend bool operator==(const PresetIncompatible&, const PresetIncompatible&) = default;
  };
  // The entry point the call came through is switched off.
  struct EntryDisabled {
    AutomationEntry entry = AutomationEntry::commandLine;
    friend bool operator==(const EntryDisabled&, const EntryDisabled&) = default;
  };
  struct NoKeyboard {
    friend bool operator==(const NoKeyboard&, const NoKeyboard&) = default;
  };
  struct NothingToChange {
    friend bool operator==(const NothingToChange&, const NothingToChange&) = default;
  };
  // The keyboard is being updated (also: none is listed while one is).
  struct FirmwareUpdateInProgress {
    friend bool operator==(const FirmwareUpdateInProgress&,
                           const FirmwareUpdateInProgress&) = default;
  };

  // In declaration order; the index is the case's position.
  using Case =
      std::variant<AmbiguousKeyboard, FieldUnsupported, UnknownEffect, ValueOutOfRange,
                   ProfileOutOfRange, NoBattery, InvalidColor, PresetNotFound, PresetIncompatible,
                   EntryDisabled, NoKeyboard, NothingToChange, FirmwareUpdateInProgress>;
  static constexpr std::string_view caseNames[] = {
      "ambiguousKeyboard",       "fieldUnsupported", "unknownEffect", "valueOutOfRange",
      "profileOutOfRange",       "noBattery",        "invalidColor",  "presetNotFound",
      "presetIncompatible",      "entryDisabled",    "noKeyboard",    "nothingToChange",
      "firmwareUpdateInProgress"};
};

// The one error type of the automation operations (shortcut actions, the
// control service, the tool and the MCP server); device failures stay
// OrvaneError. User messages come from the presentation layer; what() is an
// English description for logs and tests only.
struct AutomationError : CaseError<AutomationError, AutomationErrorCases> {
  using CaseError::CaseError;

  static AutomationError ambiguousKeyboard(std::vector<KeyboardSummary> candidates) {
    return AutomationError{AmbiguousKeyboard{std::move(candidates)}};
  }
  static AutomationError fieldUnsupported(ProfileField field, KeyboardModel model) {
    return AutomationError{FieldUnsupported{field, std::move(model)}};
  }
  static AutomationError unknownEffect(std::string name, KeyboardModel model) {
    return AutomationError{UnknownEffect{std::move(name), std::move(model)}};
  }
  static AutomationError valueOutOfRange(ProfileField field, std::int64_t value) {
    return AutomationError{ValueOutOfRange{field, value}};
  }
  static AutomationError profileOutOfRange(std::int64_t profile, KeyboardModel model) {
    return AutomationError{ProfileOutOfRange{profile, std::move(model)}};
  }
  static AutomationError noBattery(KeyboardModel model) {
    return AutomationError{NoBattery{std::move(model)}};
  }
  static AutomationError invalidColor(std::string text) {
    return AutomationError{InvalidColor{std::move(text)}};
  }
  static AutomationError presetNotFound(UUID id) { return AutomationError{PresetNotFound{id}}; }
  static AutomationError presetIncompatible(std::string name) {
    return AutomationError{PresetIncompatible{std::move(name)}};
  }
  static AutomationError entryDisabled(AutomationEntry entry) {
    return AutomationError{EntryDisabled{entry}};
  }
  static AutomationError noKeyboard() { return AutomationError{NoKeyboard{}}; }
  static AutomationError nothingToChange() { return AutomationError{NothingToChange{}}; }
  static AutomationError firmwareUpdateInProgress() {
    return AutomationError{FirmwareUpdateInProgress{}};
  }

  // The case name with its payload, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
