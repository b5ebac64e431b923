#pragma once

#include <map>
#include <optional>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"

namespace orvane {

// What a request wants changed on one keyboard before anything is written: a
// patch per profile it edits, optionally a profile to make active, and
// optionally a patch for whichever profile is active when the write happens.
//
// Invariant kept by every factory and operation: no entry of `patches` and no
// present `activePatch` has an empty field set.
struct ConfigurationIntent {
  std::map<int, ProfilePatch> patches;  // by profile index, iterated ascending
  std::optional<int> activeProfile;
  std::optional<ProfilePatch> activePatch;

  // Keeps only the patches, and the active patch, whose field set is non-empty.
  static ConfigurationIntent withPatches(std::map<int, ProfilePatch> patches,
                                         std::optional<int> activeProfile,
                                         std::optional<ProfilePatch> activePatch);
  // Only switches profile. Never empty, even when that profile is active already.
  static ConfigurationIntent withActiveProfile(int profile);
  // One patch for that profile (nothing when its field set is empty).
  static ConfigurationIntent withProfilePatch(int profile, ProfilePatch patch);
  // A patch for the profile active at write time (absent when its field set is empty).
  static ConfigurationIntent withActivePatch(ProfilePatch patch);

  bool isEmpty() const { return patches.empty() && !activeProfile && !activePatch; }

  // Folds a newer intent into this (older) one: patches merge per profile,
  // active patches merge with each other, a newer active profile wins. The
  // explicit and the active patches meet only in resolved().
  ConfigurationIntent merging(const ConfigurationIntent& newer) const;

  // The intent with its active patch laid over the patch of its target: its own
  // active profile when set, else `currentActiveProfile`.
  ConfigurationIntent resolved(int currentActiveProfile) const;

  // The configuration expected once this intent is written. Never fails: a
  // patch for a profile the configuration lacks is ignored, and an active
  // profile it lacks leaves the active profile unchanged.
  KeyboardConfiguration applied(const KeyboardConfiguration& configuration) const;

  // An absent older patch gives the newer one; an absent newer one keeps the
  // older; two present patches give older.merging(newer).
  static std::optional<ProfilePatch> mergingPatches(const std::optional<ProfilePatch>& older,
                                                    const std::optional<ProfilePatch>& newer);

  friend bool operator==(const ConfigurationIntent&, const ConfigurationIntent&) = default;
};

}  // namespace orvane
