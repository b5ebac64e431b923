/*
 * Builds and queries a keyboard's configuration space. decode() checks that the active profile has
 * a block before sorting by index. profile() and activeProfileConfig() return the first block with
 * an index. replacing() drops every block with the new block's index, appends the new one and
 * re-sorts, keeping the active index.
 */
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

// The sort is stable, so duplicates of one index keep their read order and the first block found
// for an index stays the one read first.
void sortByIndex(std::vector<ProfileConfig>& profiles) {
  std::stable_sort(
      profiles.begin(), profiles.end(),
      [](const ProfileConfig& a, const ProfileConfig& b) { return a.profile < b.profile; });
}

// A linear search that returns the first match or null. The pointer points into the vector and
// holds only while the vector is unchanged.
const ProfileConfig* firstWithIndex(const std::vector<ProfileConfig>& profiles, int index) {
  auto found = std::find_if(profiles.begin(), profiles.end(),
                            [index](const ProfileConfig& block) { return block.profile == index; });
  return found == profiles.end() ? nullptr : &*found;
}

}  // namespace

KeyboardConfiguration KeyboardConfiguration::decode(int activeProfile,
                                                    std::vector<ProfileConfig> profiles) {
  if (!firstWithIndex(profiles, activeProfile)) {
    throw OrvaneError::malformedReply("配置空间缺少当前配置档 " + std::to_string(activeProfile) +
                                      " 的数据");
  }
  sortByIndex(profiles);
  return KeyboardConfiguration{activeProfile, std::move(profiles)};
}

std::optional<ProfileConfig> KeyboardConfiguration::profile(int index) const {
  const ProfileConfig* block = firstWithIndex(profiles, index);
  if (!block) return std::nullopt;
  return *block;
}

const ProfileConfig& KeyboardConfiguration::activeProfileConfig() const {
  const ProfileConfig* block = firstWithIndex(profiles, activeProfile);
  if (!block) {
    throw std::logic_error("keyboard configuration without a block for its active profile " +
                           std::to_string(activeProfile));
  }
  return *block;
}

KeyboardConfiguration KeyboardConfiguration::replacing(const ProfileConfig& block) const {
  // Same result as rebuilding through decode(), which cannot fail here since
  // the active block is either kept or replaced by one with the same index;
  // sorting directly keeps this total even for a hand-built configuration.
  KeyboardConfiguration result{activeProfile, {}};
  // One extra slot covers the case where no existing block has the new index.
  result.profiles.reserve(profiles.size() + 1);
  for (const ProfileConfig& existing : profiles) {
    if (existing.profile != block.profile) result.profiles.push_back(existing);
  }
  result.profiles.push_back(block);
  sortByIndex(result.profiles);
  return result;
}

}  // namespace orvane
