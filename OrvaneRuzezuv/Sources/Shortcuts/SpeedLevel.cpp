/*
 * Lists the five speed steps with their raw values "1" to "5", their display texts and further
 * accepted texts. It also converts a step to the 0-based number a settings request uses.
 */
#include "Shortcuts/SpeedLevel.hpp"

namespace orvane {

template <>
const OptionTable<SpeedLevel>& optionTable<SpeedLevel>() {
  static const OptionTable<SpeedLevel> table(
      "灯效速度", {
                      {SpeedLevel::slowest, "1", {"1 / 5（最慢）", {}, {"最慢", "1"}}},
                      {SpeedLevel::slow, "2", {"2 / 5（较慢）", {}, {"较慢", "慢", "2"}}},
                      {SpeedLevel::medium, "3", {"3 / 5（适中）", {}, {"适中", "中速", "3"}}},
                      {SpeedLevel::fast, "4", {"4 / 5（较快）", {}, {"较快", "快", "4"}}},
                      {SpeedLevel::fastest, "5", {"5 / 5（最快）", {}, {"最快", "5"}}},
                  });
  return table;
}

// Relies on the enumerator order: medium is 2 here although its raw value is "3".
std::int64_t value(SpeedLevel level) { return static_cast<std::int64_t>(level); }

}  // namespace orvane
