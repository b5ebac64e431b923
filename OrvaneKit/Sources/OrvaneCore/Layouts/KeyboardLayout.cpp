/*
 * Holds a name and a shared, immutable key list, and computes the drawing's extent once, as the
 * largest right and bottom edges of its keys. Lookups scan the list in order and return copies.
 * Equality compares the names, then the lists by pointer before comparing their contents.
 */
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

const KeyboardLayout::KeyList& emptyKeyList() {
  // One shared empty list, so a null KeyList still leaves keys_ pointing at a vector and every
  // later dereference valid.
  static const KeyboardLayout::KeyList empty = std::make_shared<const std::vector<KeyCap>>();
  return empty;
}

}  // namespace

KeyboardLayout::KeyboardLayout(std::string name, std::vector<KeyCap> keys)
    : KeyboardLayout(std::move(name),
                     std::make_shared<const std::vector<KeyCap>>(std::move(keys))) {}

KeyboardLayout::KeyboardLayout(std::string name, KeyList keys)
    : name_(std::move(name)), keys_(keys ? std::move(keys) : emptyKeyList()) {
  // The largest edge over the keys, not over the keys and the origin: only an empty layout
  // has the extent 0 by definition.
  for (std::size_t i = 0; i < keys_->size(); ++i) {
    const KeyCap& key = (*keys_)[i];
    // The first key sets the start value. Example: keys at x 10 and x 20, each 5 wide, give width
    // 25. A layout whose keys all end left of 0 therefore keeps a negative width instead of 0.
    if (i == 0 || key.x + key.width > width_) {
      width_ = key.x + key.width;
    }
    if (i == 0 || key.y + key.height > height_) {
      height_ = key.y + key.height;
    }
  }
}

std::vector<KeyCap> KeyboardLayout::usageKeys() const {
  std::vector<KeyCap> result;
  // Keys without a usage, such as Fn or blank keys, are left out.
  std::copy_if(keys_->begin(), keys_->end(), std::back_inserter(result),
               [](const KeyCap& key) { return key.usage.has_value(); });
  return result;
}

std::optional<KeyCap> KeyboardLayout::key(const HIDUsage& usage) const {
  auto it = std::find_if(keys_->begin(), keys_->end(),
                         [&](const KeyCap& key) { return key.usage == usage; });
  if (it == keys_->end()) {
    return std::nullopt;
  }
  return *it;
}

std::optional<KeyCap> KeyboardLayout::keyNumbered(std::int64_t id) const {
  auto it =
      std::find_if(keys_->begin(), keys_->end(), [&](const KeyCap& key) { return key.id == id; });
  if (it == keys_->end()) {
    return std::nullopt;
  }
  return *it;
}

bool operator==(const KeyboardLayout& lhs, const KeyboardLayout& rhs) {
  // Layouts that share one list compare equal without visiting its elements; keys_ is never null,
  // so both dereferences are valid.
  return lhs.name_ == rhs.name_ && (lhs.keys_ == rhs.keys_ || *lhs.keys_ == *rhs.keys_);
}

}  // namespace orvane
