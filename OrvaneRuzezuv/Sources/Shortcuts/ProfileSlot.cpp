/*
 * Gives the three profile slots the raw values "1" to "3", each with a title and spoken synonyms.
 * It also converts a slot to the 0-based index that keyboard automation takes.
 */
#include "Shortcuts/ProfileSlot.hpp"

namespace orvane {

template <>
const OptionTable<ProfileSlot>& optionTable<ProfileSlot>() {
  static const OptionTable<ProfileSlot> table(
      "配置档", {
                    {ProfileSlot::first,
                     "1",
                     {"配置 1", {}, {"配置档 1", "配置一", "配置档一", "第一个配置档"}}},
                    {ProfileSlot::second,
                     "2",
                     {"配置 2", {}, {"配置档 2", "配置二", "配置档二", "第二个配置档"}}},
                    {ProfileSlot::third,
                     "3",
                     {"配置 3", {}, {"配置档 3", "配置三", "配置档三", "第三个配置档"}}},
                });
  return table;
}

// Relies on the declaration order first, second, third mapping to 0, 1, 2; for example, second
// gives 1.
std::int64_t index(ProfileSlot slot) { return static_cast<std::int64_t>(slot); }

}  // namespace orvane
