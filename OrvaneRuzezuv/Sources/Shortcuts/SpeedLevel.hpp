#pragma once

#include <cstdint>

#include "Shortcuts/OptionTable.hpp"

namespace orvane {

// A lighting speed step; raw values "1" (slowest) to "5" (fastest), as users
// count them.
enum class SpeedLevel { slowest, slow, medium, fast, fastest };

template <>
const OptionTable<SpeedLevel>& optionTable<SpeedLevel>();

// The 0-based speed of a settings request (0 slowest ... 4 fastest).
std::int64_t value(SpeedLevel level);

}  // namespace orvane
