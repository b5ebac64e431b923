/*
 * Builds the English description of an AutomationError case for what(): the case name looked up by
 * the variant's position, then its payload in parentheses.
 */
#include "OrvaneCore/Automation/AutomationError.hpp"

#include <type_traits>

namespace orvane {

std::string AutomationError::describe(const Case& value) {
  // caseNames follows the variant's declaration order, so index() picks the matching name; for
  // example, EntryDisabled at index 9 gives "entryDisabled".
  std::string name(caseNames[value.index()]);
  return std::visit(
      [&name](const auto& payload) -> std::string {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, AutomationError::AmbiguousKeyboard>) {
          // The candidates' ids are joined with ", "; an empty candidate list yields
          // "ambiguousKeyboard()".
          std::string list;
          for (const auto& keyboard : payload.candidates) {
            if (!list.empty()) list += ", ";
            list += keyboard.id.description();
          }
          return name + "(" + list + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::FieldUnsupported>) {
          return name + "(" + std::string(toString(payload.field)) + ", " + payload.model.name +
                 ")";
        } else if constexpr (std::is_same_v<T, AutomationError::UnknownEffect>) {
          return name + "(" + payload.name + ", " + payload.model.name + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::ValueOutOfRange>) {
          // The field's text form, a colon, then the value in decimal as the caller gave it, for
          // example "...: -5".
          return name + "(" + std::string(toString(payload.field)) + ": " +
                 std::to_string(payload.value) + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::ProfileOutOfRange>) {
          return name + "(" + std::to_string(payload.profile) + ", " + payload.model.name + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::NoBattery>) {
          return name + "(" + payload.model.name + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::InvalidColor>) {
          return name + "(" + payload.text + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::PresetNotFound>) {
          return name + "(" + payload.id.description() + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::PresetIncompatible>) {
          return name + "(" + payload.name + ")";
        } else if constexpr (std::is_same_v<T, AutomationError::EntryDisabled>) {
          return name + "(" + std::string(toString(payload.entry)) + ")";
        } else {
          return name;
        }
      },
      value);
}

}  // namespace orvane
