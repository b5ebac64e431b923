#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// The key numbers that every layout shares. Numbers run in six blocks of 21, one per row of a
// full-size board from the top (number = 21 × row + column), with a few fixed exceptions: 16 is
// the key beside Esc, 17 to 20 the keys above the keypad, the tall keypad Enter and + are 118 and
// 119, and 120 to 124 are the extra keys above the function row (M1, M2 and the volume group). A
// key that a smaller board moves elsewhere keeps its number, so a number identifies a key in every
// drawing. 79 to 83, 100 to 104 and 125 name no key.
struct KeyNumbering {
  struct Entry {
    std::int64_t number = 0;
    std::string_view label;
    std::optional<HIDUsage> usage;
  };

  static constexpr std::int64_t kFirst = 0;
  static constexpr std::int64_t kLast = 124;

  // The label and usage a key number has in every layout unless the layout says otherwise;
  // nothing for a number that names no key.
  static std::optional<Entry> entry(std::int64_t number);

  // Every numbered key, in ascending order.
  static std::span<const Entry> all();
};

}  // namespace orvane
