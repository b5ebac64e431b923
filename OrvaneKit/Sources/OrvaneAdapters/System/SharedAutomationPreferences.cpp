/*
 * Keeps the on/off switch of each automation entry in a JsonFilePreferences store, under one key
 * per entry. isEnabled reads stored values leniently and treats unknown content as on. setEnabled
 * writes a plain boolean and drops store errors.
 */
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

SharedAutomationPreferences::SharedAutomationPreferences(JsonFilePreferences preferences)
    : preferences_(std::move(preferences)) {}

std::string_view SharedAutomationPreferences::key(AutomationEntry entry) {
  // Any entry other than mcp maps to the command-line key.
  return entry == AutomationEntry::mcp ? kMCPKey : kCommandLineKey;
}

bool SharedAutomationPreferences::isEnabled(AutomationEntry entry) {
  const auto value = preferences_.value(key(entry));
  if (!value) return true;
  if (value->is_boolean()) return value->get<bool>();
  // Only exactly 0 or 1 decide; a number such as 2 or 0.5 falls through to on.
  if (value->is_number()) {
    const double number = value->get<double>();
    if (number == 0) return false;
    if (number == 1) return true;
  }
  return true;
}

void SharedAutomationPreferences::setEnabled(AutomationEntry entry, bool enabled) {
  try {
    preferences_.setValue(key(entry), enabled);
  } catch (const OrvaneError&) {
    // The switch keeps its stored value; the port reports nothing.
  }
}

}  // namespace orvane
