#pragma once

#include <string_view>

#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneCore/Automation/AutomationPreferencesPort.hpp"

namespace orvane {

// The switches of the automation entries, kept in the application's
// preferences domain so that the tool reads what the application's settings
// window wrote, at its next call, without any other signal. A switch that was
// never set, or holds anything but a truth value (or the number 0 or 1), is
// on.
class SharedAutomationPreferences final : public AutomationPreferencesPort {
 public:
  static constexpr std::string_view kCommandLineKey = "automation.commandLineEnabled";
  static constexpr std::string_view kMCPKey = "automation.mcpEnabled";

  explicit SharedAutomationPreferences(JsonFilePreferences preferences);

  bool isEnabled(AutomationEntry entry) override;
  // A switch that cannot be stored is left as it was; nothing is reported.
  void setEnabled(AutomationEntry entry, bool enabled) override;

  // The preference key of an entry's switch.
  static std::string_view key(AutomationEntry entry);

 private:
  JsonFilePreferences preferences_;
};

}  // namespace orvane
