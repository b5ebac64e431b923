#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

namespace orvane {

// The texts of the lighting controls.
namespace LightingText {

// Brightness levels 0-4: the one source of brightness names.
inline constexpr std::array<std::string_view, 5> brightnessNames{"灭", "低", "中", "高", "全亮"};

// The name of levels 0-4; any other level as its decimal number.
std::string brightnessName(std::int64_t level);
// "有线 <code> · 无线 <code>（原始值，对应频率未确认）" from bytes 53 and 54.
std::string rateText(const ProfileConfig& profile);

}  // namespace LightingText

}  // namespace orvane
