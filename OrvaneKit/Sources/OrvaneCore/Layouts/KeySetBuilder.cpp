/*
 * row appends keys in call order and takes their labels and usages from KeyNumbering. relabel then
 * overrides a key that was already added, so it only works after the row that adds that key. build
 * copies the list into a shared immutable vector, which leaves the builder usable afterwards.
 */
#include "OrvaneCore/Layouts/KeySetBuilder.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "OrvaneCore/Layouts/KeyNumbering.hpp"

namespace orvane {

KeySetBuilder& KeySetBuilder::row(double y, double height,
                                  std::initializer_list<KeyPlacement> keys) {
  for (const KeyPlacement& placement : keys) {
    auto entry = KeyNumbering::entry(placement.id);
    if (!entry) {
      // Thrown before anything of this placement is appended; keys from earlier placements in the
      // same row stay in the list.
      throw std::logic_error("key number " + std::to_string(placement.id) + " names no key");
    }
    keys_.push_back(KeyCap{
        .id = placement.id,
        .label = std::string(entry->label),
        .usage = entry->usage,
        .x = placement.x,
        .y = y,
        .width = placement.width,
        .height = placement.height == 0 ? height : placement.height,
    });
  }
  return *this;
}

KeySetBuilder& KeySetBuilder::relabel(std::int64_t id, std::string label,
                                      std::optional<HIDUsage> usage) {
  // Only the first key with this number is changed.
  auto it =
      std::find_if(keys_.begin(), keys_.end(), [&](const KeyCap& key) { return key.id == id; });
  if (it == keys_.end()) {
    throw std::logic_error("no key " + std::to_string(id) + " to relabel");
  }
  it->label = std::move(label);
  // Passing no usage makes the key send none.
  it->usage = usage;
  return *this;
}

KeyboardLayout::KeyList KeySetBuilder::build() const {
  return std::make_shared<const std::vector<KeyCap>>(keys_);
}

}  // namespace orvane
