/*
 * Sends a settings request carrying both timers as given; an empty timer stays empty in the
 * request.
 */
#include "Shortcuts/SetSleepTimersIntent.hpp"

#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<> SetSleepTimersIntent::perform() const {
  SettingsRequest request;
  request.sleepSeconds = sleepSeconds;
  request.deepSleepMinutes = deepSleepMinutes;
  return ShortcutRun::applySettings(automation, request, profile, keyboard);
}

}  // namespace orvane
