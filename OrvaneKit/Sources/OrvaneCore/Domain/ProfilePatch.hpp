#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// A change to some settings of one profile: the new values together with the
// fields the change really touches. Only the listed fields are ever taken from
// `values`, so the settings the user did not touch keep what the keyboard
// holds, and two requests for one profile can be combined before a write.
//
// Every constructor and merging() keep the rule: no fields, no values.
struct ProfilePatch {
  std::optional<ProfileSettings> values;
  ProfileFieldSet fields;

  // The empty patch: changes nothing.
  ProfilePatch() = default;

  // Stores both; `values` is dropped when `fields` is empty.
  ProfilePatch(std::optional<ProfileSettings> values, ProfileFieldSet fields);

  // All seven fields with these values.
  explicit ProfilePatch(const ProfileSettings& settings);

  // One field over a base: `values` is `base` with `member` set to `value`;
  // `fields` is just `field`, which must be the field `member` stands for.
  template <class T>
  static ProfilePatch setting(T ProfileSettings::*member, std::type_identity_t<T> value,
                              ProfileField field, ProfileSettings base) {
    base.*member = std::move(value);
    return ProfilePatch(std::move(base), ProfileFieldSet{field});
  }

  bool isEmpty() const { return fields.empty(); }

  // Without values: `settings` unchanged (not clamped). Otherwise the listed
  // fields replaced by this patch's values and the whole result clamped.
  ProfileSettings applied(const ProfileSettings& settings) const;

  // Folds a newer patch into this (older) one. An older patch without values
  // yields the newer one unchanged; otherwise the values are the newer patch
  // applied to the older values and the fields are the union of both.
  ProfilePatch merging(const ProfilePatch& newer) const;
  // An absent newer patch leaves this one unchanged.
  ProfilePatch merging(const std::optional<ProfilePatch>& newer) const;

  friend bool operator==(const ProfilePatch&, const ProfilePatch&) = default;
};

}  // namespace orvane
