/*
 * Tests how configuration intents are built, merged, resolved and applied, and how
 * ConfigurationChange replaces profile blocks. An intent holds patches keyed by profile number, an
 * optional switch of active profile, and an optional patch aimed at whichever profile ends up
 * active. merging combines an older and a newer intent field by field. resolved folds the active
 * patch into a concrete profile's patch, and applied writes the result into a
 * KeyboardConfiguration decoded from raw profile blocks. The helpers build patches and blocks
 * relative to kBase, so expectations can be stated as small differences.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"

namespace orvane::configuration_intent_tests {

namespace {

// Shared baseline settings: every helper patch is built against it, so a patch's values equal
// kBase except in the field it sets.
const ProfileSettings kBase{1, 1, 1, false, {0, 0, 0}, 60, 30};

ProfilePatch brightness(std::int64_t value) {
  // setting() takes a member pointer plus the matching field tag, and kBase supplies the other
  // values, so two brightness(3) patches compare equal.
  return ProfilePatch::setting(&ProfileSettings::brightness, value, ProfileField::brightness,
                               kBase);
}

ProfilePatch speed(std::int64_t value) {
  return ProfilePatch::setting(&ProfileSettings::speed, value, ProfileField::speed, kBase);
}

ProfilePatch fieldsOnly(ProfileFieldSet fields) {
  // A patch that names fields but carries no values, used to test the field-union rules of
  // merging.
  ProfilePatch patch;
  patch.fields = std::move(fields);
  return patch;
}

// A block whose settings are kBase with the given brightness, marked by `mark`
// in a byte the layout does not interpret.
ProfileConfig block(int profile, std::int64_t brightnessValue = 1, std::uint8_t mark = 0) {
  ProfileConfig config;
  config.profile = profile;
  ProfileSettings settings = kBase;
  settings.brightness = brightnessValue;
  // raw is built by applying a whole-settings patch to a default config; overwriting byte 0
  // afterwards lets blocks with equal settings differ by mark alone.
  config.raw = config.applying(ProfilePatch(settings));
  config.raw[0] = mark;
  return config;
}

}  // namespace

TEST(ConfigurationIntent, Factories) {
  // A default patch, and a patch with values but no fields, both count as nothing to do, as does a
  // default intent.
  EXPECT_TRUE(ConfigurationIntent::withProfilePatch(0, ProfilePatch()).isEmpty());
  EXPECT_TRUE(ConfigurationIntent::withProfilePatch(0, ProfilePatch(kBase, {})).isEmpty());
  EXPECT_TRUE(ConfigurationIntent::withActivePatch(ProfilePatch()).isEmpty());
  EXPECT_TRUE(ConfigurationIntent().isEmpty());

  // Switching profile alone is a non-empty intent with no patches.
  auto activate = ConfigurationIntent::withActiveProfile(1);
  EXPECT_FALSE(activate.isEmpty());
  EXPECT_EQ(activate.activeProfile, 1);
  EXPECT_TRUE(activate.patches.empty());

  auto one = ConfigurationIntent::withProfilePatch(2, brightness(3));
  EXPECT_EQ(one.patches.size(), 1u);
  EXPECT_EQ(one.patches.at(2), brightness(3));
  EXPECT_FALSE(one.activeProfile);
  EXPECT_FALSE(one.activePatch);

  // A patch with fields but without values is a real patch and stays.
  EXPECT_FALSE(ConfigurationIntent::withActivePatch(fieldsOnly({ProfileField::speed})).isEmpty());

  // withPatches drops empty patches, here the one for profile 0, and an empty active patch becomes
  // absent.
  auto filtered = ConfigurationIntent::withPatches({{0, ProfilePatch()}, {1, brightness(2)}},
                                                   std::nullopt, ProfilePatch());
  EXPECT_EQ(filtered.patches.size(), 1u);
  EXPECT_TRUE(filtered.patches.count(1));
  EXPECT_FALSE(filtered.activePatch);
}

// Per profile, newer values win for the fields they carry and the fields of both sides are united,
// but an older patch without values is replaced outright. The active profile and active patch
// merge separately from explicit patches, and an absent newer value leaves the older one in place.
TEST(ConfigurationIntent, MergingTable) {
  // These settings differ from kBase in brightness and speed; bright1Speed2 is the older side, and
  // the next two are its expected merges with a newer brightness of 3 and of 10.
  ProfilePatch bright1Speed2(ProfileSettings{1, 1, 2, false, {}, 60, 30},
                             {ProfileField::brightness, ProfileField::speed});
  ProfilePatch bright3Speed2(ProfileSettings{1, 3, 2, false, {}, 60, 30},
                             {ProfileField::brightness, ProfileField::speed});
  // A newer brightness of 10 merges as 4, so merging clamps brightness in these settings.
  ProfilePatch bright4Speed2(ProfileSettings{1, 4, 2, false, {}, 60, 30},
                             {ProfileField::brightness, ProfileField::speed});
  // Expected when a value-less speed patch merges into brightness(1): kBase values with both
  // fields.
  ProfilePatch keptWithSpeedField(kBase, {ProfileField::brightness, ProfileField::speed});
  // Expected when a value-less colour patch merges into brightness(2): the brightness values, with
  // colour added to the fields.
  ProfilePatch brightAndColor = brightness(2);
  brightAndColor.fields.insert(ProfileField::color);
  struct Case {
    const char* name;
    ConfigurationIntent older;
    ConfigurationIntent newer;
    ConfigurationIntent expected;
  };
  using I = ConfigurationIntent;
  const Case cases[] = {
      {"newer profile added unchanged", I::withProfilePatch(0, speed(2)),
       I::withProfilePatch(1, brightness(9)),
       I::withPatches({{0, speed(2)}, {1, brightness(9)}}, std::nullopt, std::nullopt)},
      {"same profile merges", I::withProfilePatch(1, bright1Speed2),
       I::withProfilePatch(1, brightness(3)), I::withProfilePatch(1, bright3Speed2)},
      {"newer value clamped", I::withProfilePatch(1, bright1Speed2),
       I::withProfilePatch(1, brightness(10)), I::withProfilePatch(1, bright4Speed2)},
      {"older without values replaced", I::withProfilePatch(1, fieldsOnly({ProfileField::color})),
       I::withProfilePatch(1, brightness(2)), I::withProfilePatch(1, brightness(2))},
      {"newer without values unites fields", I::withProfilePatch(1, brightness(1)),
       I::withProfilePatch(1, fieldsOnly({ProfileField::speed})),
       I::withProfilePatch(1, keptWithSpeedField)},
      {"absent newer active profile keeps older", I::withActiveProfile(2),
       I::withProfilePatch(0, speed(1)), I::withPatches({{0, speed(1)}}, 2, std::nullopt)},
      {"newer active profile wins", I::withActiveProfile(2), I::withActiveProfile(0),
       I::withActiveProfile(0)},
      {"active patches merge", I::withActivePatch(brightness(2)),
       I::withActivePatch(fieldsOnly({ProfileField::color})), I::withActivePatch(brightAndColor)},
      {"older active patch kept", I::withActivePatch(brightness(2)), I::withActiveProfile(1),
       I::withPatches({}, 1, brightness(2))},
      {"active patch and explicit patch stay apart", I::withActivePatch(brightness(4)),
       I::withProfilePatch(1, brightness(2)),
       I::withPatches({{1, brightness(2)}}, std::nullopt, brightness(4))},
      {"empty with empty", I(), I(), I()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.older.merging(c.newer), c.expected) << c.name;
  }
}

TEST(ConfigurationIntent, MergingPatchesOptionalForm) {
  using I = ConfigurationIntent;
  // An absent side yields the other side, and with both present the newer second argument wins.
  EXPECT_EQ(I::mergingPatches(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(I::mergingPatches(std::nullopt, brightness(2)), brightness(2));
  EXPECT_EQ(I::mergingPatches(brightness(2), std::nullopt), brightness(2));
  EXPECT_EQ(I::mergingPatches(brightness(2), brightness(3)), brightness(3));
}

TEST(ConfigurationIntent, Resolving) {
  using I = ConfigurationIntent;
  // No active patch: unchanged.
  auto plain = I::withProfilePatch(0, speed(3));
  // resolved takes the device's current active profile; without an active patch it returns the
  // intent unchanged.
  EXPECT_EQ(plain.resolved(2), plain);
  // The active patch goes to the current active profile...
  EXPECT_EQ(I::withActivePatch(brightness(2)).resolved(1), I::withProfilePatch(1, brightness(2)));
  // ...or to the intent's own active profile, which is kept.
  EXPECT_EQ(I::withPatches({}, 2, brightness(2)).resolved(0),
            I::withPatches({{2, brightness(2)}}, 2, std::nullopt));
  // Laid over the explicit patch of its target, whatever the order of requests.
  auto older = I::withActivePatch(brightness(4));
  auto newer = I::withProfilePatch(1, brightness(2));
  // Both orders give brightness 4, because resolving lays the active patch over profile 1's
  // explicit patch whichever request came first.
  EXPECT_EQ(older.merging(newer).resolved(1).patches.at(1).values->brightness, 4);
  EXPECT_EQ(newer.merging(older).resolved(1).patches.at(1).values->brightness, 4);
  // An older active patch follows a later request's active profile.
  auto followed = I::withActivePatch(brightness(3)).merging(I::withActiveProfile(2)).resolved(0);
  EXPECT_EQ(followed, I::withPatches({{2, brightness(3)}}, 2, std::nullopt));
  // Other profiles keep their patches.
  auto other = I::withPatches({{0, speed(0)}}, std::nullopt, brightness(3)).resolved(1);
  EXPECT_EQ(other, I::withPatches({{0, speed(0)}, {1, brightness(3)}}, std::nullopt, std::nullopt));
}

TEST(ConfigurationIntent, Applying) {
  using I = ConfigurationIntent;
  // Three blocks, profiles 0 to 2, each with kBase settings, with profile 0 active.
  const auto configuration = KeyboardConfiguration::decode(0, {block(0), block(1), block(2)});

  // Only the active profile, which is already active: same configuration.
  EXPECT_EQ(I::withActiveProfile(0).applied(configuration), configuration);
  EXPECT_EQ(I().applied(configuration), configuration);

  // Switch profile.
  EXPECT_EQ(I::withActiveProfile(2).applied(configuration).activeProfile, 2);

  // A patch for a missing profile adds nothing.
  auto missing = I::withProfilePatch(7, brightness(2)).applied(configuration);
  // Profile 7 is not among the decoded blocks, so applied does not create one.
  EXPECT_EQ(missing, configuration);

  // A missing active profile leaves it; patched blocks are still updated.
  auto partly = I::withPatches({{1, brightness(3)}}, 9, std::nullopt).applied(configuration);
  // Profile 9 does not exist, so the switch is skipped and 0 stays active, while profile 1's patch
  // is still written.
  EXPECT_EQ(partly.activeProfile, 0);
  EXPECT_EQ(partly.profile(1)->brightness(), 3);
  EXPECT_EQ(partly.profile(0), configuration.profile(0));

  // The active patch lands in the current active profile.
  auto active = I::withActivePatch(brightness(4)).applied(configuration);
  EXPECT_EQ(active.profile(0)->brightness(), 4);
  EXPECT_EQ(active.profile(1), configuration.profile(1));
  EXPECT_EQ(active.activeProfile, 0);

  // ...or in the profile switched to, with the written block byte-exact.
  auto switched = I::withPatches({}, 1, brightness(2)).applied(configuration);
  EXPECT_EQ(switched.activeProfile, 1);
  // The expected block is the stored profile 1 block with the patch applied to its own raw bytes.
  ProfileConfig expected = *configuration.profile(1);
  expected.raw = expected.applying(brightness(2));
  EXPECT_EQ(switched.profile(1), expected);

  // The receiver and the argument are unchanged.
  EXPECT_EQ(configuration.profile(0)->brightness(), 1);
}

TEST(ConfigurationChange, ApplyingAndEquality) {
  const auto held = KeyboardConfiguration::decode(1, {block(0), block(1)});
  // A change for a profile the configuration lacks adds the block and keeps active profile 1.
  auto added = ConfigurationChange::profile(block(2, 3)).applied(held);
  EXPECT_EQ(added.profiles.size(), 3u);
  EXPECT_EQ(added.profile(2), block(2, 3));
  EXPECT_EQ(added.activeProfile, 1);

  // A change for an existing profile replaces it in place; block(1, 4, 9) is the active profile 1
  // with brightness 4 and mark 9.
  auto replaced = ConfigurationChange::profile(block(1, 4, 9)).applied(held);
  EXPECT_EQ(replaced.profiles.size(), 2u);
  EXPECT_EQ(replaced.activeProfileConfig(), block(1, 4, 9));

  auto whole = KeyboardConfiguration::decode(0, {block(0, 2)});
  // A whole-configuration change replaces everything, including the active profile.
  EXPECT_EQ(ConfigurationChange::configuration(whole).applied(held), whole);

  EXPECT_EQ(ConfigurationChange::profile(block(1)), ConfigurationChange::profile(block(1)));
  // Equality compares raw bytes: block(1, 1, 1) has the same settings as block(1) but mark 1, and
  // still differs.
  EXPECT_NE(ConfigurationChange::profile(block(1)), ConfigurationChange::profile(block(1, 1, 1)));
  EXPECT_NE(ConfigurationChange::profile(block(1)), ConfigurationChange::profile(block(2)));
  // Changes of different kinds are unequal even when they carry the same block.
  EXPECT_NE(ConfigurationChange::configuration(KeyboardConfiguration::decode(1, {block(1)})),
            ConfigurationChange::profile(block(1)));
  // Two configuration changes differ when a single block differs only in its mark byte.
  EXPECT_NE(ConfigurationChange::configuration(held),
            ConfigurationChange::configuration(held.replacing(block(0, 1, 5))));
}

}  // namespace orvane::configuration_intent_tests
