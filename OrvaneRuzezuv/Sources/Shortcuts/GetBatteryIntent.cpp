#include "Shortcuts/GetBatteryIntent.hpp"

#include <utility>

#include "OrvanePresentation/AutomationText.hpp"
#include "Shortcuts/ShortcutRun.hpp"

namespace orvane {

IntentResult<std::int64_t> GetBatteryIntent::perform() const {
  const auto [summary, battery] =
      ShortcutRun::withAutomation(automation, [&](const KeyboardAutomation& automation) {
        // The keyboard is resolved first so that the answer can name it; the
        // battery read then asks for exactly that keyboard.
        auto summary = automation.keyboard(ShortcutRun::keyboardID(keyboard));
        auto battery = automation.battery(summary.id);
        return std::pair(std::move(summary), std::move(battery));
      });
  return {battery.percent, AutomationText::batterySummary(summary, battery)};
}

}  // namespace orvane
