#include "OrvaneCore/Automation/AutomationSetupError.hpp"

#include <iterator>
#include <type_traits>

namespace orvane {

namespace {

constexpr std::string_view kCaseNames[] = {
    "standaloneToolInstalled", "foreignTool", "unreadableConfiguration",
    "managedByClient",         "io",          "noCommandLineTool",
    "authorizationCancelled"};
static_assert(std::size(kCaseNames) == std::variant_size_v<AutomationSetupError::Case>);

std::string describe(const AutomationSetupError::Case& value) {
  std::string name(kCaseNames[value.index()]);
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

}  // namespace

AutomationSetupError::AutomationSetupError(Case value)
    : value(std::move(value)), description_(describe(this->value)) {}

std::string_view AutomationSetupError::caseName() const noexcept {
  return kCaseNames[value.index()];
}

}  // namespace orvane
