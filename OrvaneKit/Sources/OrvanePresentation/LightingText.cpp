/*
 * Formats lighting values: brightness levels by name from brightnessNames, with an out-of-range
 * level shown as its number (2 gives "中", 7 gives "7", -1 gives "-1"), and polling codes as raw
 * numbers.
 */
#include "OrvanePresentation/LightingText.hpp"

namespace orvane::LightingText {

std::string brightnessName(std::int64_t level) {
  if (level >= 0 && level < static_cast<std::int64_t>(brightnessNames.size())) {
    return std::string(brightnessNames[static_cast<std::size_t>(level)]);
  }
  return std::to_string(level);
}

std::string rateText(const ProfileConfig& profile) {
  return "有线 " + std::to_string(profile.wiredPollingCode()) + " · 无线 " +
         std::to_string(profile.wirelessPollingCode()) + "（原始值，对应频率未确认）";
}

}  // namespace orvane::LightingText
