#include "Shortcuts/BrightnessLevel.hpp"

namespace orvane {

template <>
const OptionTable<BrightnessLevel>& optionTable<BrightnessLevel>() {
  static const OptionTable<BrightnessLevel> table(
      "亮度", {
                  {BrightnessLevel::off, "off", {"灭", {}, {"关闭", "关灯", "0"}}},
                  {BrightnessLevel::low, "low", {"低", {}, {"暗", "1"}}},
                  {BrightnessLevel::medium, "medium", {"中", {}, {"中等", "2"}}},
                  {BrightnessLevel::high, "high", {"高", {}, {"亮", "3"}}},
                  {BrightnessLevel::full, "full", {"全亮", {}, {"最亮", "最高", "4"}}},
              });
  return table;
}

std::int64_t value(BrightnessLevel level) { return static_cast<std::int64_t>(level); }

}  // namespace orvane
