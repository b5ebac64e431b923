#pragma once

#include <variant>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// What a write changed: one profile block as written (the other blocks and the
// active profile unchanged), or the whole configuration after the change.
struct ConfigurationChange : CaseAccess<ConfigurationChange> {
  struct Profile {
    ProfileConfig block;
    friend bool operator==(const Profile&, const Profile&) = default;
  };
  struct Configuration {
    KeyboardConfiguration configuration;
    friend bool operator==(const Configuration&, const Configuration&) = default;
  };

  using Case = std::variant<Profile, Configuration>;
  Case value;

  static ConfigurationChange profile(ProfileConfig block) { return of(Profile{std::move(block)}); }
  static ConfigurationChange configuration(KeyboardConfiguration configuration) {
    return of(Configuration{std::move(configuration)});
  }

  // A whole configuration replaces `held`; a profile block replaces the
  // block(s) of its index in `held`, or is added.
  KeyboardConfiguration applied(const KeyboardConfiguration& held) const;

  friend bool operator==(const ConfigurationChange&, const ConfigurationChange&) = default;
};

}  // namespace orvane
