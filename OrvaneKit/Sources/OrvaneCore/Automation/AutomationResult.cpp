#include "OrvaneCore/Automation/AutomationResult.hpp"

#include <limits>

namespace orvane {

std::optional<ProfileSettings> AutomationResult::settings() const {
  // A profile beyond int cannot name a block.
  if (profile < std::numeric_limits<int>::min() || profile > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  auto block = configuration.profile(static_cast<int>(profile));
  if (!block) return std::nullopt;
  return block->settings();
}

}  // namespace orvane
