#pragma once

#include <optional>
#include <vector>

#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

namespace orvane {

// A keyboard's whole configuration space: the active profile and every
// profile block read, in ascending order of index. decode() establishes that
// a block of the active profile is present; the list is not de-duplicated and
// lookups take the first block of an index.
struct KeyboardConfiguration {
  int activeProfile = 0;
  std::vector<ProfileConfig> profiles;

  // Sorts the blocks by index (stable). Throws OrvaneError::malformedReply
  // "配置空间缺少当前配置档 N 的数据" when no block has the active index.
  static KeyboardConfiguration decode(int activeProfile, std::vector<ProfileConfig> profiles);

  // The first block with that index, if any.
  std::optional<ProfileConfig> profile(int index) const;

  // The first block of the active profile. A configuration built through
  // decode() always has one; one assembled by hand without it is a programming
  // error and gets std::logic_error.
  const ProfileConfig& activeProfileConfig() const;

  // Every block with `block`'s index replaced by `block` (or `block` added),
  // in index order; the active profile is unchanged.
  KeyboardConfiguration replacing(const ProfileConfig& block) const;

  friend bool operator==(const KeyboardConfiguration&, const KeyboardConfiguration&) = default;
};

}  // namespace orvane
