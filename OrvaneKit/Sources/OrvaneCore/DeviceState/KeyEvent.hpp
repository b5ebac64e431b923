#pragma once

#include <cstdint>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// One key transition as the HID transport saw it.
struct KeyEvent {
  HIDUsage usage;
  bool isDown = false;          // true when the key went down, false when released
  std::uint64_t timestamp = 0;  // ns of the host's monotonic clock at the report's arrival

  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace orvane
