/*
 * Checks PresetLookup's two rules. namesMatch compares preset names after case folding and width
 * normalization. find turns a user's text into one preset: it tries the text as an identifier
 * first and as a name after that. The tests build presets with the local helper, which fills in
 * only an identifier and a name. They expect find to throw ControlFailure with presetNotFound when
 * nothing matches and ambiguousPreset when several names match.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControlService/PresetLookup.hpp"

namespace orvane {
namespace {

// Each case pairs two names with whether they must match. The matching cases cover plain case
// folding, the one-to-many fold of ß into SS, full-width letters and digits, the ideographic
// space, and half-width katakana whose separate voicing mark joins its letter. A trailing space,
// an extra letter, a missing voicing mark and a circled digit must all stay different. Two invalid
// bytes both become the replacement character, so they match.
TEST(PresetLookup, NamesMatchIgnoringCaseAndWidth) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  };
  const std::vector<Case> cases = {
      {"Ocean", "ocean", true},
      {"Ocean", "ＯＣＥＡＮ", true},  // full-width letters
      {"Blue 2", "blue　２", true},   // ideographic space, full-width digit
      {"ガンマ", "ｶﾞﾝﾏ", true},       // half-width katakana with its voicing mark
      {"Straße", "STRASSE", true},    // full case folding
      {"海洋", "海洋", true},
      {"Ocean", "Ocean ", false},
      {"Ocean", "Oceans", false},
      {"ガンマ", "カンマ", false},
      {"①", "1", false},       // a compatibility form that is no width form
      {"\xFF", "\xFE", true},  // both repaired to U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PresetLookup::namesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
  }
}

// Dereferences the parsed identifier, so id must be well-formed UUID text, as kFirst, kSecond and
// the other literals here are.
ProfilePreset preset(const char* id, std::string name) {
  return ProfilePreset(*UUID::parse(id), std::move(name), {}, std::nullopt, {});
}

const char* const kFirst = "11111111-1111-4111-8111-111111111111";
// kSecond is in upper case so the lookups below can show that identifiers match in either case.
const char* const kSecond = "AAAAAAAA-2222-4222-8222-222222222222";

TEST(PresetLookup, FindsByIdentifierThenByName) {
  // A preset may be named like another's identifier: the identifier wins.
  const std::vector<ProfilePreset> presets = {preset(kFirst, kSecond), preset(kSecond, "Calm")};
  EXPECT_EQ(PresetLookup::find(presets, kSecond).name, "Calm");
  // Either case of the identifier.
  EXPECT_EQ(PresetLookup::find(presets, "aaaaaaaa-2222-4222-8222-222222222222").name, "Calm");
  EXPECT_EQ(PresetLookup::find(presets, "aaaaaaaa-2222-4222-8222-222222222222").id,
            *UUID::parse(kSecond));
  // kFirst is an existing identifier, so find returns the preset whose name is the kSecond text
  // and does not go on to names.
  EXPECT_EQ(PresetLookup::find(presets, "11111111-1111-4111-8111-111111111111").name, kSecond);
  // Full-width lower-case letters still reach the name Calm through the same folding that
  // namesMatch uses.
  EXPECT_EQ(PresetLookup::find(presets, "ｃａｌｍ").name, "Calm");
}

TEST(PresetLookup, AnUnknownIdentifierIsLookedUpAsAName) {
  const char* const unknown = "33333333-3333-4333-8333-333333333333";
  const std::vector<ProfilePreset> presets = {preset(kFirst, unknown)};
  // The text parses as a UUID, but no preset has that identifier, so find goes on to names and
  // returns the preset named with that text.
  EXPECT_EQ(PresetLookup::find(presets, unknown).id, *UUID::parse(kFirst));
  try {
    // With no presets at all, the same text fails with presetNotFound, and the message quotes the
    // text exactly as given.
    PresetLookup::find({}, unknown);
    ADD_FAILURE() << "nothing to find";
  } catch (const ControlFailure& failure) {
    EXPECT_EQ(failure,
              ControlFailure("presetNotFound", std::string("没有名为「") + unknown + "」的预设"));
  }
}

TEST(PresetLookup, SeveralMatchesAreAmbiguous) {
  // The second and third presets share kFirst as their identifier. Only the two names that fold to
  // calm count; Storm does not.
  const std::vector<ProfilePreset> presets = {preset(kSecond, "calm"), preset(kFirst, "Calm"),
                                              preset(kFirst, "Storm")};
  try {
    PresetLookup::find(presets, "CALM");
    ADD_FAILURE() << "two presets are named so";
  } catch (const ControlFailure& failure) {
    EXPECT_EQ(failure.code, "ambiguousPreset");
    // The count is 2. The identifiers follow list order, not sorted order, and are joined by the
    // ideographic comma, with kSecond in its upper-case spelling.
    EXPECT_EQ(failure.message,
              std::string("有 2 个名为「CALM」的预设，请用 ID 指定：") + kSecond + "、" + kFirst);
    // The ambiguity is carried only in the message; no candidate list is attached.
    EXPECT_FALSE(failure.candidates);
  }
}

}  // namespace
}  // namespace orvane
