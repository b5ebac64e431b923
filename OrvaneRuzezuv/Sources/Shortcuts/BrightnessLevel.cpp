/*
 * Gives each brightness step its raw value, its shown title, its synonyms and the number a
 * settings request carries.
 */
#include "Shortcuts/BrightnessLevel.hpp"

#include "OrvanePresentation/LightingText.hpp"

namespace orvane {

template <>
const OptionTable<BrightnessLevel>& optionTable<BrightnessLevel>() {
  // Titled by the one table of brightness names, as every control names them.
  auto titled = [](BrightnessLevel level, std::string rawValue,
                   std::vector<std::string> synonyms) -> OptionCase<BrightnessLevel> {
    return {level,
            std::move(rawValue),
            {LightingText::brightnessName(value(level)), {}, std::move(synonyms)}};
  };
  // Built on the first call and returned by reference after that. The digit synonyms match
  // value(): "2" names medium, whose value is 2.
  static const OptionTable<BrightnessLevel> table(
      "亮度", {
                  titled(BrightnessLevel::off, "off", {"关闭", "关灯", "0"}),
                  titled(BrightnessLevel::low, "low", {"暗", "1"}),
                  titled(BrightnessLevel::medium, "medium", {"中等", "2"}),
                  titled(BrightnessLevel::high, "high", {"亮", "3"}),
                  titled(BrightnessLevel::full, "full", {"最亮", "最高", "4"}),
              });
  return table;
}

// The enumerators' order sets the numbers, off 0 to full 4, so reordering them changes what
// requests send.
std::int64_t value(BrightnessLevel level) { return static_cast<std::int64_t>(level); }

}  // namespace orvane
