/*
 * Checks the fixed-width text form of KeyboardID, along with its equality, hashing and JSON
 * coding, and the text and JSON forms of HIDUsage. Parsing accepts lowercase hex, and printing
 * always gives uppercase, so each printed value parses back to the same ID.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

TEST(KeyboardID, ParsesAndPrintsUpperCase) {
  auto id = KeyboardID::parse("046a:01e2@03100000");
  ASSERT_TRUE(id);
  // The location 0x3100000 has only seven hex digits, so the printed form pads it to eight with a
  // leading zero.
  EXPECT_EQ(*id, (KeyboardID{0x046A, 0x01E2, 0x3100000}));
  EXPECT_EQ(id->description(), "046A:01E2@03100000");
  KeyboardID zero{0x046A, 0x01E2, 0};
  EXPECT_EQ(zero.description(), "046A:01E2@00000000");
  EXPECT_EQ(KeyboardID::parse(zero.description()), zero);
  KeyboardID max{0xFFFF, 0xFFFF, 0xFFFFFFFF};
  EXPECT_EQ(KeyboardID::parse(max.description()), max);
}

TEST(KeyboardID, RejectsEverythingElse) {
  // Each string breaks the layout in one way: a field that is too short or too long, surrounding
  // space, a wrong or extra separator, a sign or 0x prefix, or empty fields.
  for (const char* text :
       {"46A:01E2@03100000", "046A:01E2@0310000", " 046A:01E2@03100000", "046A:01E2@03100000 ",
        "046A-01E2@03100000", "046A:01E2:0000@03100000", "046A:01E2@0310@0000", "046A:01E2@", "",
        "+46A:01E2@03100000", "046A:01E2@0x100000", "046A:01E2@031000000", "@", ":@"}) {
    EXPECT_FALSE(KeyboardID::parse(text)) << text;
  }
}

TEST(KeyboardID, EqualityHashAndJson) {
  KeyboardID a{0x046A, 0x01E2, 1}, b{0x046A, 0x01E2, 2};
  EXPECT_NE(a, b);
  std::unordered_set<KeyboardID> set{a, b};
  EXPECT_EQ(set.size(), 2u);
  Json json = a;
  EXPECT_EQ(writeJson(json), R"({"locationID":1,"productID":482,"vendorID":1130})");
  EXPECT_EQ(json.get<KeyboardID>(), a);
  // 65536 is one past the largest vendor value that round-trips above (0xFFFF), so decoding throws
  // instead of keeping only the low bits.
  EXPECT_THROW(parseJson(R"({"vendorID":65536,"productID":1,"locationID":1})").get<KeyboardID>(),
               JsonDecodingError);
  EXPECT_THROW(parseJson(R"({"vendorID":1,"productID":1})").get<KeyboardID>(), JsonDecodingError);
}

TEST(HIDUsage, TextForms) {
  // The page prints with four hex digits, and the usage prints with at least two, so 0x192 keeps
  // its three digits.
  EXPECT_EQ(HIDUsage::keyboard(4).description(), "0x0007/0x04");
  EXPECT_EQ((HIDUsage{0xFF1C, 1}).description(), "0xFF1C/0x01");
  EXPECT_EQ(HIDUsage::consumer(0x192).description(), "0x000C/0x192");
  Json json = HIDUsage::consumer(0x223);
  EXPECT_EQ(json.get<HIDUsage>(), HIDUsage::consumer(0x223));
}
