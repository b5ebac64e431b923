/*
 * Builds, merges and applies configuration intents. Every factory and operation ends in
 * withPatches, which drops empty patches and so keeps the intent's invariant. merging folds
 * intents together, and resolved moves the active patch onto a concrete profile. applied resolves
 * against the configuration's active profile, then patches existing blocks and switches profile.
 */
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"

#include <utility>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

ConfigurationIntent ConfigurationIntent::withPatches(std::map<int, ProfilePatch> patches,
                                                     std::optional<int> activeProfile,
                                                     std::optional<ProfilePatch> activePatch) {
  // Dropping empty patches here makes isEmpty() true for an intent that would change nothing, such
  // as withProfilePatch with an empty field set.
  std::erase_if(patches, [](const auto& entry) { return entry.second.isEmpty(); });
  if (activePatch && activePatch->isEmpty()) activePatch.reset();
  ConfigurationIntent intent;
  intent.patches = std::move(patches);
  intent.activeProfile = activeProfile;
  intent.activePatch = std::move(activePatch);
  return intent;
}

ConfigurationIntent ConfigurationIntent::withActiveProfile(int profile) {
  // activeProfile is set, so this intent is never empty.
  return withPatches({}, profile, std::nullopt);
}

ConfigurationIntent ConfigurationIntent::withProfilePatch(int profile, ProfilePatch patch) {
  std::map<int, ProfilePatch> patches;
  patches.emplace(profile, std::move(patch));
  return withPatches(std::move(patches), std::nullopt, std::nullopt);
}

ConfigurationIntent ConfigurationIntent::withActivePatch(ProfilePatch patch) {
  return withPatches({}, std::nullopt, std::move(patch));
}

std::optional<ProfilePatch> ConfigurationIntent::mergingPatches(
    const std::optional<ProfilePatch>& older, const std::optional<ProfilePatch>& newer) {
  if (!older) return newer;
  if (!newer) return older;
  return older->merging(*newer);
}

ConfigurationIntent ConfigurationIntent::merging(const ConfigurationIntent& newer) const {
  std::map<int, ProfilePatch> merged = patches;
  for (const auto& [profile, patch] : newer.patches) {
    auto found = merged.find(profile);
    if (found != merged.end()) {
      // When both intents patch the same profile, the older patch merges the newer one over
      // itself.
      found->second = found->second.merging(patch);
    } else {
      merged.emplace(profile, patch);
    }
  }
  // A newer active profile wins, and an unset newer one keeps the older: older 2 with newer unset
  // stays 2.
  return withPatches(std::move(merged), newer.activeProfile ? newer.activeProfile : activeProfile,
                     mergingPatches(activePatch, newer.activePatch));
}

ConfigurationIntent ConfigurationIntent::resolved(int currentActiveProfile) const {
  if (!activePatch) return *this;
  // Example: with activeProfile unset and current profile 1, the active patch is merged over
  // profile 1's patch, so its fields take precedence. It is then cleared, leaving only explicit
  // patches.
  const int target = activeProfile.value_or(currentActiveProfile);
  std::map<int, ProfilePatch> merged = patches;
  auto found = merged.find(target);
  if (found != merged.end()) {
    found->second = found->second.merging(*activePatch);
  } else {
    merged.emplace(target, *activePatch);
  }
  return withPatches(std::move(merged), activeProfile, std::nullopt);
}

KeyboardConfiguration ConfigurationIntent::applied(
    const KeyboardConfiguration& configuration) const {
  // The active patch targets the intent's own active profile when set, else the profile active in
  // `configuration`.
  const ConfigurationIntent intent = resolved(configuration.activeProfile);
  KeyboardConfiguration result = configuration;
  for (const auto& [profile, patch] : intent.patches) {
    std::optional<ProfileConfig> block = result.profile(profile);
    if (!block) continue;  // never adds a block
    try {
      // The patched block is re-decoded. A result that fails to decode throws OrvaneError, and
      // that profile is left unpatched.
      result = result.replacing(ProfileConfig::decode(profile, block->applying(patch)));
    } catch (const OrvaneError&) {
      // The expected configuration keeps that profile as it was; the
      // configurator's read-back comparison reports what did not take.
    }
  }
  if (intent.activeProfile) {
    try {
      // The profile switch runs after the block patches, so it decodes against the already patched
      // profiles.
      result = KeyboardConfiguration::decode(*intent.activeProfile, result.profiles);
    } catch (const OrvaneError&) {
      // No block for the requested profile: keep the previous active profile.
    }
  }
  return result;
}

}  // namespace orvane
