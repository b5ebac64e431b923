#pragma once

#include <cstdint>

#include "Shortcuts/OptionTable.hpp"

namespace orvane {

// Which of the three profiles an action switches to or changes; raw values
// "1", "2", "3".
enum class ProfileSlot { first, second, third };

template <>
const OptionTable<ProfileSlot>& optionTable<ProfileSlot>();

// The 0-based profile index that keyboard automation takes (users see 1-3).
std::int64_t index(ProfileSlot slot);

}  // namespace orvane
