#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Layouts/KeyCap.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

namespace orvane {

// Where one key of a row sits: its number, left edge and width, and its own height where it
// differs from the row's (0 means the row's height).
struct KeyPlacement {
  std::int64_t id = 0;
  double x = 0;
  double width = 0;
  double height = 0;
};

// Builds a key set the way the built-in layouts are written down: row by row, each row a top edge
// and a height followed by its keys from left to right, then the few keys whose label or usage
// differs from the shared key numbering. Every label and usage not overridden comes from
// KeyNumbering, so the data files hold only numbers and positions.
//
// Misuse (a number that names no key, an override of a key the set does not have) is a fault in
// the built-in data and throws std::logic_error.
class KeySetBuilder {
 public:
  KeySetBuilder& row(double y, double height, std::initializer_list<KeyPlacement> keys);
  KeySetBuilder& relabel(std::int64_t id, std::string label, std::optional<HIDUsage> usage);
  KeyboardLayout::KeyList build() const;

 private:
  std::vector<KeyCap> keys_;
};

}  // namespace orvane
