/*
 * Checks the profile settings model. ProfileField has fixed names and a case-sensitive lookup, and
 * ProfileSettings clamps values into range, reports which fields differ, and reads and writes
 * single fields. ProfileSettings also has a JSON form that is strict on types and ranges but
 * writes values unclamped. ProfilePatch pairs optional settings values with a set of fields:
 * applied() copies only those fields onto a base and clamps the result, and merging() combines an
 * older patch with a newer one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>

#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane::profile_settings_tests {

namespace {

// Base settings in constructor order: effect, brightness, speed, randomColor, color, sleepSeconds,
// deepSleepMinutes.
ProfileSettings sample() { return {3, 2, 1, false, {10, 20, 30}, 60, 30}; }

}  // namespace

TEST(ProfileField, RawValuesAndLookup) {
  // The names sit in the same order as kAllProfileFields, so index i checks both toString and the
  // reverse lookup.
  const char* names[] = {"effect", "brightness",   "speed",           "randomColor",
                         "color",  "sleepSeconds", "deepSleepMinutes"};
  ASSERT_EQ(kAllProfileFields.size(), std::size(names));
  for (std::size_t i = 0; i < kAllProfileFields.size(); ++i) {
    EXPECT_EQ(toString(kAllProfileFields[i]), names[i]);
    EXPECT_EQ(profileFieldFromString(names[i]), kAllProfileFields[i]);
  }
  // Lookup is exact: case, trailing space, other spellings and the empty string all fail.
  for (const char* text :
       {"Brightness", "BRIGHTNESS", "brightness ", "", "colour", "random_color"}) {
    EXPECT_FALSE(profileFieldFromString(text)) << text;
  }
  std::unordered_set<ProfileField> set(kAllProfileFields.begin(), kAllProfileFields.end());
  EXPECT_EQ(set.size(), 7u);
}

TEST(ProfileSettings, Clamping) {
  struct Case {
    std::int64_t brightness, speed, sleepSeconds, deepSleepMinutes;
    std::int64_t expectedBrightness, expectedSpeed, expectedSleep, expectedDeepSleep;
  };
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Brightness and speed clamp to 0...4, sleepSeconds to 30...300 and deepSleepMinutes to
  // 15...300, except that 0 passes through unchanged. For example, -5 and 29 both become 30
  // seconds while 0 stays 0. The int64 extremes show the clamping does not overflow.
  const Case cases[] = {
      {-1, -1, 0, 0, 0, 0, 0, 0},
      {9, 5, 1, 14, 4, 4, 30, 15},
      {0, 0, 29, 15, 0, 0, 30, 15},
      {4, 4, 30, 1000, 4, 4, 30, 300},
      {2, 3, 301, 300, 2, 3, 300, 300},
      {3, 1, -5, -5, 3, 1, 30, 15},
      {kMin, kMax, kMin, kMax, 0, 4, 30, 300},
      {kMax, kMin, kMax, kMin, 4, 0, 300, 15},
  };
  for (const auto& c : cases) {
    // Effect 200, random colour and {1, 2, 3} are deliberately arbitrary, so the checks below can
    // show clamping leaves them alone.
    ProfileSettings in{200,       c.brightness,   c.speed,           true,
                       {1, 2, 3}, c.sleepSeconds, c.deepSleepMinutes};
    ProfileSettings out = in.clamped();
    EXPECT_EQ(out.brightness, c.expectedBrightness);
    EXPECT_EQ(out.speed, c.expectedSpeed);
    EXPECT_EQ(out.sleepSeconds, c.expectedSleep) << c.sleepSeconds;
    EXPECT_EQ(out.deepSleepMinutes, c.expectedDeepSleep) << c.deepSleepMinutes;
    // Effect and colours are never touched.
    EXPECT_EQ(out.effect, 200);
    EXPECT_TRUE(out.randomColor);
    EXPECT_EQ(out.color, (LEDColor{1, 2, 3}));
  }
  // 30 is inside the sleep range, while 14 lies below the deep-sleep range, which is why 14 clamps
  // to 15 above.
  EXPECT_TRUE(ProfileSettings::sleepSecondsRange.contains(30));
  EXPECT_FALSE(ProfileSettings::deepSleepMinutesRange.contains(14));
}

TEST(ProfileSettings, ChangedFields) {
  struct Case {
    const char* name;
    void (*change)(ProfileSettings&);
    ProfileFieldSet expected;
  };
  // Each case changes some fields of a copy and lists exactly the fields expected to differ; a
  // colour change counts even while random colour is on.
  const Case cases[] = {
      {"none", [](ProfileSettings&) {}, {}},
      {"effect", [](ProfileSettings& s) { s.effect = 9; }, {ProfileField::effect}},
      {"colour under random", [](ProfileSettings& s) { s.color.b = 31; }, {ProfileField::color}},
      {"several",
       [](ProfileSettings& s) {
         s.brightness = 0;
         s.speed = 4;
         s.deepSleepMinutes = 0;
       },
       {ProfileField::brightness, ProfileField::speed, ProfileField::deepSleepMinutes}},
      {"random and sleep",
       [](ProfileSettings& s) {
         s.randomColor = false;
         s.sleepSeconds = 61;
       },
       {ProfileField::randomColor, ProfileField::sleepSeconds}},
  };
  for (const auto& c : cases) {
    ProfileSettings a = sample();
    // Random colour is turned on in the base so the colour case checks that a colour change is
    // still reported under it.
    a.randomColor = true;
    ProfileSettings b = a;
    c.change(b);
    EXPECT_EQ(a.changedFields(b), c.expected) << c.name;
    // The comparison is checked in both directions, so changedFields must be symmetric.
    EXPECT_EQ(b.changedFields(a), c.expected) << c.name;
  }
}

TEST(ProfileSettings, ValueAndAssignCoverEveryField) {
  ProfileSettings a = sample();
  // Every field of b differs from a, so assigning any single field makes exactly that field
  // differ.
  ProfileSettings b{7, 4, 0, true, {9, 9, 9}, 0, 300};
  for (ProfileField field : kAllProfileFields) {
    ProfileSettings copy = a;
    copy.assign(field, b);
    EXPECT_EQ(copy.value(field), b.value(field)) << toString(field);
    EXPECT_EQ(copy.changedFields(a), ProfileFieldSet{field}) << toString(field);
  }
  // value() keeps each field's own type: effect is a uint8_t, brightness an int64_t, randomColor a
  // bool, color an LEDColor.
  EXPECT_EQ(a.value(ProfileField::effect), ProfileFieldValue(std::uint8_t{3}));
  EXPECT_EQ(a.value(ProfileField::brightness), ProfileFieldValue(std::int64_t{2}));
  EXPECT_EQ(a.value(ProfileField::randomColor), ProfileFieldValue(false));
  EXPECT_EQ(a.value(ProfileField::color), ProfileFieldValue(LEDColor{10, 20, 30}));
}

TEST(ProfileSettings, JsonRoundTripWithoutClamping) {
  // Out-of-range values (brightness 9, speed -1, sleep 5, deep sleep 100000) are written and read
  // back exactly, showing the JSON form does not clamp.
  ProfileSettings settings{63, 9, -1, true, {255, 114, 0}, 5, 100000};
  Json json = settings;
  EXPECT_EQ(writeJson(json),
            R"({"brightness":9,"color":{"b":0,"g":114,"r":255},"deepSleepMinutes":100000,)"
            R"("effect":63,"randomColor":true,"sleepSeconds":5,"speed":-1})");
  EXPECT_EQ(json.get<ProfileSettings>(), settings);
  // Int64 extremes and an effect of 255 must survive a text round trip unchanged.
  ProfileSettings extreme{255,
                          std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max(),
                          false,
                          {},
                          0,
                          0};
  EXPECT_EQ(parseJson(writeJson(Json(extreme))).get<ProfileSettings>(), extreme);
}

TEST(ProfileSettings, StrictJsonReading) {
  const std::string valid = R"({"effect":1,"brightness":2,"speed":3,"randomColor":false,)"
                            R"("color":{"r":1,"g":2,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})";
  ASSERT_NO_THROW(parseJson(valid).get<ProfileSettings>());
  struct Case {
    const char* text;
    const char* message;
  };
  // Each case breaks one member of otherwise valid settings. The message names the path, including
  // nested color.g, and the problem. A number beyond int64, 2^64 - 1, is out of range with its
  // value printed. 1e300 is out of range with no value printed.
  const Case cases[] = {
      {R"({"effect":300,"brightness":2,"speed":3,"randomColor":false,"color":{"r":1,"g":2,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.effect: number 300 is out of range"},
      {R"({"effect":1,"brightness":2,"speed":3,"randomColor":false,"color":{"r":1,"g":2,"b":3},"sleepSeconds":0})",
       "$.deepSleepMinutes: is missing"},
      {R"({"effect":1,"brightness":2,"speed":3,"randomColor":0,"color":{"r":1,"g":2,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.randomColor: expected a boolean, found number"},
      {R"({"effect":1,"brightness":2,"speed":3,"randomColor":false,"color":{"r":1,"g":256,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.color.g: number 256 is out of range"},
      {R"({"effect":1,"brightness":2,"speed":3,"randomColor":false,"color":null,"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.color: expected an object, found null"},
      {R"({"effect":1,"brightness":18446744073709551615,"speed":3,"randomColor":false,"color":{"r":1,"g":2,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.brightness: number 18446744073709551615 is out of range"},
      {R"({"effect":1,"brightness":2,"speed":1e300,"randomColor":false,"color":{"r":1,"g":2,"b":3},"sleepSeconds":0,"deepSleepMinutes":0})",
       "$.speed: number is out of range"},
  };
  for (const auto& c : cases) {
    try {
      (void)parseJson(c.text).get<ProfileSettings>();
      ADD_FAILURE() << c.text;
    } catch (const JsonDecodingError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

TEST(ProfilePatch, Construction) {
  // An empty field set makes the patch empty and drops its values, so it equals a default
  // ProfilePatch.
  ProfilePatch empty(sample(), {});
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.values);
  EXPECT_EQ(empty, ProfilePatch());

  // The one-argument constructor takes every field, 7 in all.
  ProfilePatch all(sample());
  EXPECT_EQ(all.fields.size(), 7u);
  EXPECT_EQ(all.values, sample());

  // setting() copies the base, writes the given value through the member pointer, and lists only
  // the named field.
  auto one =
      ProfilePatch::setting(&ProfileSettings::brightness, 4, ProfileField::brightness, sample());
  ProfileSettings expected = sample();
  expected.brightness = 4;
  EXPECT_EQ(one.values, expected);
  EXPECT_EQ(one.fields, ProfileFieldSet{ProfileField::brightness});
  auto colour = ProfilePatch::setting(&ProfileSettings::color, LEDColor::white, ProfileField::color,
                                      sample());
  EXPECT_EQ(colour.values->color, LEDColor::white);
}

TEST(ProfilePatch, Applied) {
  // Brightness 9, speed 9 and sleep values of 7 are all outside their ranges, which makes clamping
  // visible.
  ProfileSettings outOfRange{1, 9, 9, false, {}, 7, 7};
  // No values: unchanged and not clamped, whatever the fields say.
  EXPECT_EQ(ProfilePatch().applied(outOfRange), outOfRange);
  ProfilePatch fieldsOnly;
  fieldsOnly.fields = {ProfileField::speed};
  // Fields without values change nothing and do not clamp.
  EXPECT_EQ(fieldsOnly.applied(outOfRange), outOfRange);

  // Only the listed field is taken; the whole result is clamped.
  ProfileSettings values{50, 0, 1, true, {5, 5, 5}, 0, 0};
  ProfilePatch speedOnly(values, {ProfileField::speed});
  ProfileSettings result = speedOnly.applied(outOfRange);
  // Only speed 1 is taken from values; the rest comes from the base and is then clamped:
  // brightness 9 becomes 4, sleep 7 becomes 30, deep sleep 7 becomes 15.
  EXPECT_EQ(result, (ProfileSettings{1, 4, 1, false, {}, 30, 15}));

  ProfilePatch everything(values);
  // With every field listed, the result is values itself; those values are already in range (the
  // zeros pass through), so clamping leaves them as they are.
  EXPECT_EQ(everything.applied(outOfRange), values);
}

TEST(ProfilePatch, Merging) {
  ProfileSettings base = sample();
  auto effect5 = ProfilePatch::setting(&ProfileSettings::effect, 5, ProfileField::effect, base);
  auto bright2 =
      ProfilePatch::setting(&ProfileSettings::brightness, 2, ProfileField::brightness, base);

  // Merging keeps the older patch's effect 5, takes the newer brightness 2 and unites the two
  // field sets.
  ProfilePatch merged = effect5.merging(bright2);
  ASSERT_TRUE(merged.values);
  EXPECT_EQ(merged.values->effect, 5);
  EXPECT_EQ(merged.values->brightness, 2);
  EXPECT_EQ(merged.fields, (ProfileFieldSet{ProfileField::effect, ProfileField::brightness}));

  // A newer patch with fields but no values: older values stay, fields united.
  ProfilePatch fieldsOnly;
  fieldsOnly.fields = {ProfileField::speed};
  ProfilePatch older(ProfileSettings{1, 9, 2, false, {}, 0, 0}, {ProfileField::brightness});
  ProfilePatch kept = older.merging(fieldsOnly);
  // Brightness 9 surviving shows that the older values are kept as they are, with no clamping,
  // when the newer patch has none.
  EXPECT_EQ(kept.values, older.values);  // not clamped: brightness 9 stays
  EXPECT_EQ(kept.fields, (ProfileFieldSet{ProfileField::brightness, ProfileField::speed}));

  // An older patch without values yields the newer one exactly.
  ProfilePatch olderFieldsOnly;
  olderFieldsOnly.fields = {ProfileField::color};
  EXPECT_EQ(olderFieldsOnly.merging(bright2), bright2);
  // An older patch without values, with or without fields, yields the newer patch exactly; its own
  // fields are not kept.
  EXPECT_EQ(ProfilePatch().merging(bright2), bright2);
  EXPECT_EQ(ProfilePatch().merging(ProfilePatch()), ProfilePatch());

  // A newer value above the range is clamped when merged.
  auto tooBright =
      ProfilePatch::setting(&ProfileSettings::brightness, 9, ProfileField::brightness, base);
  // The newer brightness 9 comes out as 4 after merging.
  EXPECT_EQ(effect5.merging(tooBright).values->brightness, 4);

  // Optional form.
  EXPECT_EQ(effect5.merging(std::optional<ProfilePatch>()), effect5);
  // An empty optional leaves the patch unchanged, and a present one merges like the plain
  // overload.
  EXPECT_EQ(effect5.merging(std::optional<ProfilePatch>(bright2)), merged);
}

}  // namespace orvane::profile_settings_tests
