#pragma once

#include <cstdint>
#include <optional>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// What a profile switch, a settings change or a preset application answers:
// the keyboard, its catalog row, its whole configuration after the change and
// the profile activated or written (the active one when none was named).
struct AutomationResult {
  KeyboardSummary keyboard;
  KeyboardModel model;
  KeyboardConfiguration configuration;
  std::int64_t profile = 0;

  // The settings of `profile` in `configuration`; absent when it has no such block.
  std::optional<ProfileSettings> settings() const;

  friend bool operator==(const AutomationResult&, const AutomationResult&) = default;
};

}  // namespace orvane
