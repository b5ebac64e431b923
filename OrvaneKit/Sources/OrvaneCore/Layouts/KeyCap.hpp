#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// One key of a drawn keyboard: its key number (its identity within the layout), the text printed
// on it, the HID usage it sends and its rectangle in the layout's points (origin top-left, y
// growing downward). Keys that send no HID event (Fn, M1, M2, blank keys) have no usage.
struct KeyCap {
  std::int64_t id = 0;
  std::string label;
  std::optional<HIDUsage> usage;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Field by field; an absent usage never equals a present one, not even page 0 usage 0.
  friend bool operator==(const KeyCap&, const KeyCap&) = default;
};

}  // namespace orvane
