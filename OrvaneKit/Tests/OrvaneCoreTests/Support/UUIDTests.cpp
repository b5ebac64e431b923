/*
 * Checks the UUID text form. parse accepts only the hyphenated 8-4-4-4-12 layout of hexadecimal
 * digits in either case, and description prints upper case, so parsing and printing normalises
 * case. random gives version-4 values, the order of UUID values agrees with the order of their
 * printed text, and the Json coding uses the same text, with errors naming the key path.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "OrvaneCore/Support/Json.hpp"

#include "OrvaneCore/Support/UUID.hpp"

using namespace orvane;

namespace {
const char* kUpper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// The sixteen bytes spelled in order by kUpper's digit pairs; byte 6 is 0x49 and byte 8 is 0x93,
// which carry the same version and variant bits checked for random UUIDs below.
const UUID::Bytes kBytes = {0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A,
                            0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
}  // namespace

TEST(UUID, ParsesEitherCaseAndPrintsUpperCase) {
  for (const char* text :
       {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
        "e621E1f8-C36c-495a-93FC-0c247a3E6e5F"}) {
    auto uuid = UUID::parse(text);
    ASSERT_TRUE(uuid.has_value()) << text;
    EXPECT_EQ(uuid->bytes(), kBytes);
    EXPECT_EQ(uuid->description(), kUpper);
  }
  // A default UUID prints as all zeros, and parsing that text gives a value equal to it.
  EXPECT_EQ(UUID().description(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(UUID::parse("00000000-0000-0000-0000-000000000000"), UUID());
}

TEST(UUID, RejectsOtherForms) {
  // Each rejected text differs from a valid one in one way: braces, a URN prefix, no hyphens,
  // spaces, a digit too few or too many, a moved hyphen, a non-hex character or a sign. The last
  // entry has an explicit length so its NUL is kept, giving 36 characters like a real UUID.
  const std::vector<std::string> texts = {
      "",
      "E621E1F8C36C495A93FC0C247A3E6E5F",
      "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
      "urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      " E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",
      "E621E1F8C-36C-495A-93FC-0C247A3E6E5F",
      "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
      "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5g",
      "E621E1F8--36C-495A-93FC-0C247A3E6E5F",
      "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5\0", 36),
  };
  for (const auto& text : texts) EXPECT_EQ(UUID::parse(text), std::nullopt) << text;
}

TEST(UUID, RandomIsVersionFourAndUnique) {
  std::unordered_set<UUID> seen;
  for (int i = 0; i < 100; ++i) {
    UUID uuid = UUID::random();
    // The version sits in the high nibble of byte 6, and the variant in the top two bits of byte
    // 8; for example, 0x93 >> 6 is 2, binary 10.
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] >> 6, 2);  // RFC 4122 variant
    EXPECT_EQ(UUID::parse(uuid.description()), uuid);
    // Inserting into an unordered_set relies on a std::hash specialisation for UUID; all 100 draws
    // must differ.
    EXPECT_TRUE(seen.insert(uuid).second);
  }
}

TEST(UUID, OrderFollowsTheText) {
  std::vector<UUID> uuids;
  for (int i = 0; i < 50; ++i) uuids.push_back(UUID::random());
  // These two values lie on either side of the top bit of the first byte, 0x80 against 0x7F, so a
  // comparison that read bytes as signed would order them against their text.
  uuids.push_back(*UUID::parse("80000000-0000-0000-0000-000000000000"));
  uuids.push_back(*UUID::parse("7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"));
  std::set<UUID> byValue(uuids.begin(), uuids.end());
  std::set<std::string> byText;
  for (const auto& uuid : uuids) byText.insert(uuid.description());
  std::vector<std::string> ordered;
  for (const auto& uuid : byValue) ordered.push_back(uuid.description());
  // Walking the set in value order must print the same sequence as the sorted texts; upper-case
  // hex sorts 0-9 before A-F in ASCII, so text order matches byte order.
  EXPECT_EQ(ordered, std::vector<std::string>(byText.begin(), byText.end()));
}

TEST(UUIDJson, CodesAsUpperCaseText) {
  UUID uuid(kBytes);
  EXPECT_EQ(writeJson(Json{{"id", uuid}}), R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})");
  // Lower-case text decodes to the same value, while writing always gives upper case.
  EXPECT_EQ(json::read<UUID>(Json{{"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}}, "id"), uuid);
  EXPECT_EQ(Json(kUpper).get<UUID>(), uuid);
  // readOptional treats a null value as absent, whereas read of null throws, as the cases below
  // show.
  EXPECT_EQ(json::readOptional<UUID>(Json{{"id", nullptr}}, "id"), std::nullopt);

  struct Case {
    Json value;
    const char* message;
  };
  const std::vector<Case> cases = {
      {Json(12), "$.id: expected a UUID string, found number"},
      {Json("E621E1F8C36C495A93FC0C247A3E6E5F"),
       "$.id: not a UUID of the form 8-4-4-4-12 hexadecimal digits"},
      {Json(nullptr), "$.id: expected a UUID string, found null"},
  };
  for (const auto& c : cases) {
    try {
      json::read<UUID>(Json{{"id", c.value}}, "id");
      ADD_FAILURE() << c.message;
    } catch (const JsonDecodingError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  EXPECT_THROW(Json("nope").get<UUID>(), JsonDecodingError);
}
