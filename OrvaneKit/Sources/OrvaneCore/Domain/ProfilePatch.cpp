/*
 * Builds, applies and folds partial profile changes while keeping the rule that a patch with no
 * fields has no values.
 */
#include "OrvaneCore/Domain/ProfilePatch.hpp"

namespace orvane {

ProfilePatch::ProfilePatch(std::optional<ProfileSettings> values, ProfileFieldSet fields)
    : values(fields.empty() ? std::nullopt : std::move(values)), fields(std::move(fields)) {}

ProfilePatch::ProfilePatch(const ProfileSettings& settings)
    : values(settings), fields(kAllProfileFields.begin(), kAllProfileFields.end()) {}

ProfileSettings ProfilePatch::applied(const ProfileSettings& settings) const {
  if (!values) return settings;
  ProfileSettings result = settings;
  for (ProfileField field : fields) result.assign(field, *values);
  return result.clamped();
}

// Example: an older patch on {brightness} and a newer one on {speed} merge into the older values
// with speed taken from the newer patch, clamped, with fields {brightness, speed}.
ProfilePatch ProfilePatch::merging(const ProfilePatch& newer) const {
  if (!values) return newer;
  ProfileFieldSet united = fields;
  united.insert(newer.fields.begin(), newer.fields.end());
  return ProfilePatch(newer.applied(*values), std::move(united));
}

ProfilePatch ProfilePatch::merging(const std::optional<ProfilePatch>& newer) const {
  return newer ? merging(*newer) : *this;
}

}  // namespace orvane
