#pragma once

#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

namespace orvane {

// The result of updating one profile: its block as read back after writing
// (or as read when nothing had to be written) and whether anything was written.
struct ProfileUpdate {
  ProfileConfig config;
  bool written = false;

  friend bool operator==(const ProfileUpdate&, const ProfileUpdate&) = default;
};

}  // namespace orvane
