/*
 * Builds the English what() text of an AutomationSetupError case: its name, then its payload in
 * parentheses.
 */
#include "OrvaneCore/Automation/AutomationSetupError.hpp"

#include <type_traits>

namespace orvane {

std::string AutomationSetupError::describe(const Case& value) {
  std::string name(caseNames[value.index()]);
  return std::visit(
      [&name](const auto& payload) -> std::string {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, AutomationSetupError::UnreadableConfiguration>) {
          return name + "(" + payload.path + ": " + payload.reason + ")";
        } else if constexpr (std::is_same_v<T, AutomationSetupError::ManagedByClient>) {
          return name + "(" + std::string(toString(payload.client)) + ")";
        } else if constexpr (requires { payload.path; }) {
          return name + "(" + payload.path + ")";
        } else if constexpr (requires { payload.text; }) {
          return name + "(" + payload.text + ")";
        } else {
          return name;
        }
      },
      value);
}

}  // namespace orvane
