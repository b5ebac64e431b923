/*
 * Checks LEDColor's six-digit hex text form, its description, its JSON encoding and its equality
 * and hashing. Each parse test lists cases and reports the failing text through the assertion
 * message. JSON reading is checked against the exact path-prefixed message that JsonDecodingError
 * carries. The last test shows that LightingEffect's id is its code alone while equality and
 * hashing also take both names into account.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

TEST(LEDColor, ParsesTheTextForm) {
  struct Case {
    std::string text;
    LEDColor expected;
  };
  // Accepted spellings: an optional single leading '#', exactly six hex digits, upper, lower or
  // mixed case, so "#0a0B0c" reads as 10, 11, 12.
  const Case cases[] = {
      {"#FF7200", {255, 114, 0}},      {"#ff7200", {255, 114, 0}},  {"FF7200", {255, 114, 0}},
      {"#000000", {0, 0, 0}},          {"ffffff", LEDColor::white}, {"#0a0B0c", {10, 11, 12}},
      {"#123456", {0x12, 0x34, 0x56}},
  };
  // ASSERT rather than EXPECT on presence, so a missing colour stops the case before it is
  // dereferenced on the next line.
  for (const auto& c : cases) {
    auto color = LEDColor::fromHex(c.text);
    ASSERT_TRUE(color) << c.text;
    EXPECT_EQ(*color, c.expected) << c.text;
  }
}

TEST(LEDColor, RejectsEveryOtherForm) {
  // Near misses of the accepted form: doubled '#', surrounding spaces, five, seven, three or eight
  // digits, a non-hex letter, a "0x" prefix, empty input, and six-byte strings that are not six
  // ASCII hex digits.
  const std::string rejected[] = {
      "##FF7200",
      " #FF7200",
      "#FF7200 ",
      "#FF720",
      "#FF72000",
      "#GG7200",
      "0xFF7200",
      "",
      "#",
      "#FFF",
      "#FF7200FF",
      "FF 720",
      "\xC3\xA9\xC3\xA9\xC3\xA9",  // three two-byte characters: six bytes, no digits
      "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96",  // full-width
      std::string("FF72\0"
                  "0",
                  6),
  };
  // Streaming the text into the failure message shows which entry was wrongly accepted.
  for (const auto& text : rejected) EXPECT_FALSE(LEDColor::fromHex(text)) << text;
}

TEST(LEDColor, DescriptionRoundTrips) {
  // description() always writes a leading '#' and upper-case digits, so it is one of the forms
  // fromHex accepts.
  EXPECT_EQ((LEDColor{255, 114, 0}).description(), "#FF7200");
  EXPECT_EQ((LEDColor{0, 0, 0}).description(), "#000000");
  EXPECT_EQ(LEDColor::white.description(), "#FFFFFF");
  // The loop feeds each description straight back into fromHex, so parsing and writing must agree
  // byte for byte.
  for (LEDColor color : {LEDColor{1, 2, 3}, LEDColor{0xAB, 0xCD, 0xEF}, LEDColor::white}) {
    EXPECT_EQ(LEDColor::fromHex(color.description()), color);
  }
}

TEST(LEDColor, EqualityAndHash) {
  // {1, 2, 3} appears twice and collapses to one element, while {3, 2, 1} stays distinct: the hash
  // and equality depend on channel order, giving 3 elements.
  std::unordered_set<LEDColor> set{{1, 2, 3}, {3, 2, 1}, {1, 2, 3}, {0, 0, 0}};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_NE((LEDColor{1, 2, 3}), (LEDColor{1, 2, 4}));
}

TEST(LEDColor, JsonRoundTripAndStrictReading) {
  Json json = LEDColor{255, 114, 0};
  // writeJson emits the keys in sorted order, b, g, r, with no spaces.
  EXPECT_EQ(writeJson(json), R"({"b":0,"g":114,"r":255})");
  EXPECT_EQ(json.get<LEDColor>(), (LEDColor{255, 114, 0}));

  struct Case {
    const char* text;
    const char* message;
  };
  // Each message names the JSON path ($ is the root), then the problem: a channel outside 0...255,
  // a missing key, a wrong JSON type, or a non-integral number.
  const Case cases[] = {
      {R"({"r":256,"g":0,"b":0})", "$.r: number 256 is out of range"},
      {R"({"r":-1,"g":0,"b":0})", "$.r: number -1 is out of range"},
      {R"({"r":1,"g":2})", "$.b: is missing"},
      {R"({"r":1,"g":"2","b":3})", "$.g: expected a number, found string"},
      {R"({"r":1.5,"g":2,"b":3})", "$.r: number is not an integer"},
      {R"([1,2,3])", "$: expected an object, found array"},
  };
  for (const auto& c : cases) {
    try {
      (void)parseJson(c.text).get<LEDColor>();
      // Reached only when get<LEDColor>() does not throw, which counts as a failure for that text.
      ADD_FAILURE() << c.text;
    } catch (const JsonDecodingError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

TEST(LightingEffect, IdentityIsTheCodeButEqualityComparesNames) {
  LightingEffect a{5, "波浪", "Wave"};
  LightingEffect b{5, "呼吸", "Breathing"};
  EXPECT_EQ(a.id(), b.id());
  // Same id 5 but different names, so the two effects are unequal.
  EXPECT_NE(a, b);
  EXPECT_EQ(a, (LightingEffect{5, "波浪", "Wave"}));
  // Only the second name differs ("Waves"), which is still enough to make them unequal.
  EXPECT_NE(a, (LightingEffect{5, "波浪", "Waves"}));
  // a is listed twice and b once; the duplicate a collapses, leaving 2 elements, so hashing
  // matches name-aware equality and not the shared id.
  std::unordered_set<LightingEffect> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
}
