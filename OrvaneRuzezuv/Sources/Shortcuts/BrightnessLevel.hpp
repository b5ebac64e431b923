#pragma once

#include <cstdint>

#include "Shortcuts/OptionTable.hpp"

namespace orvane {

// A backlight brightness step; raw values "off", "low", "medium", "high", "full".
enum class BrightnessLevel { off, low, medium, high, full };

template <>
const OptionTable<BrightnessLevel>& optionTable<BrightnessLevel>();

// The brightness of a settings request, 0 (off) to 4.
std::int64_t value(BrightnessLevel level);

}  // namespace orvane
