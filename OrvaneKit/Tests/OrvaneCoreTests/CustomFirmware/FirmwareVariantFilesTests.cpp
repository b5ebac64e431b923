/*
 * Tests the JSON file forms of firmware variants and flash records: the exact pretty-printed text,
 * equality after a round trip, and strict decoding that rejects malformed documents. Variant
 * documents go through `FirmwareVariant::fromDocument` and report problems as
 * `CustomFirmwareError::InvalidVariant`. Flash records go through the generic `Json` conversion
 * and report problems as `JsonDecodingError`. The helpers build one fixed variant and pull the
 * error text out of a failed read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Fixed identifiers parsed once; the dereference relies on these literals always parsing.
const UUID kVariantID = *UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const UUID kRecordID = *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

// Dereferences the parse result, so it is only for well-formed date literals written in the tests.
std::chrono::system_clock::time_point date(std::string_view text) { return *parseIsoDate(text); }

// The name holds a slash and non-ASCII text to exercise escaping, and 0xFFFFFFFF is the largest
// 32-bit CRC, written as 4294967295.
FirmwareVariant variant() {
  return FirmwareVariant(kVariantID, "a/b 变体", "def", {{"fn", "on"}},
                         date("2025-03-01T09:30:00Z"), date("2025-03-02T10:00:00Z"), 0xFFFFFFFFu);
}

// Yields "" both when decoding succeeds and when it throws some other error case, so a non-empty
// result proves an InvalidVariant error specifically.
std::string invalidVariantText(std::string_view document) {
  const auto error = orvane::testing::thrownError<CustomFirmwareError>(
      [&] { FirmwareVariant::fromDocument(document); });
  const auto* invalid = error ? error->as<CustomFirmwareError::InvalidVariant>() : nullptr;
  return invalid ? invalid->text : "";
}

}  // namespace

TEST(FirmwareVariantFile, WritesTheDocumentForm) {
  // Keys come out in alphabetical order with " : " separators and two-space indents; the slash is
  // escaped as \/ while the non-ASCII characters are written as they are.
  EXPECT_EQ(variant().encodedDocument(),
            "{\n"
            "  \"builtCRC\" : 4294967295,\n"
            "  \"createdAt\" : \"2025-03-01T09:30:00Z\",\n"
            "  \"definitionID\" : \"def\",\n"
            "  \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
            "  \"name\" : \"a\\/b 变体\",\n"
            "  \"selections\" : {\n"
            "    \"fn\" : \"on\"\n"
            "  },\n"
            "  \"updatedAt\" : \"2025-03-02T10:00:00Z\"\n"
            "}");
  // An absent CRC drops its key entirely, but empty selections are still written, as an empty
  // object.
  FirmwareVariant unbuilt = variant();
  unbuilt.builtCRC.reset();
  unbuilt.selections.clear();
  const std::string text = unbuilt.encodedDocument();
  EXPECT_EQ(text.find("builtCRC"), std::string::npos);
  EXPECT_NE(text.find("\"selections\" : {}"), std::string::npos);
}

TEST(FirmwareVariantFile, ReadsBackEqual) {
  // Encoding then decoding must give a value equal to the one encoded, field for field.
  EXPECT_EQ(FirmwareVariant::fromDocument(variant().encodedDocument()), variant());

  // Dates are whole seconds from the start, so a fraction never survives.
  const FirmwareVariant fractional(kVariantID, "x", "def", {},
                                   date("2025-03-01T09:30:00Z") + 700ms);
  // The 700 ms fraction is already gone after construction, and leaving out the second date makes
  // updatedAt equal createdAt.
  EXPECT_EQ(fractional.createdAt, date("2025-03-01T09:30:00Z"));
  EXPECT_EQ(fractional.updatedAt, fractional.createdAt);
  // Because truncation happens at construction, the encoded text decodes back to an equal value.
  EXPECT_EQ(FirmwareVariant::fromDocument(fractional.encodedDocument()), fractional);
}

TEST(FirmwareVariantFile, ReadingIsStrict) {
  // The shared fields leave out selections and builtCRC, and give the id in lower case.
  const std::string base = R"("createdAt": "2025-03-01T09:30:00Z", "definitionID": "def",
      "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "name": "n", "updatedAt": "2025-03-01T09:30:00Z")";
  // Accepted: null builtCRC, lower-case UUID, extra keys.
  const FirmwareVariant read = FirmwareVariant::fromDocument(
      "{" + base + R"(, "selections": {}, "builtCRC": null, "extra": [1]})");
  // Lower-case UUID text reads as the same value as the upper-case constant.
  EXPECT_EQ(read.id, kVariantID);
  // A null builtCRC reads as absent rather than failing.
  EXPECT_FALSE(read.builtCRC);

  // Each entry must fail: empty text, an array, missing or null selections, a non-text selection,
  // 4294967296 (2^32) or a negative CRC, a fractional second, a UUID without hyphens, and a
  // missing updatedAt.
  const std::vector<std::string> refused = {
      "",
      "[]",
      "{" + base + "}",                                               // no selections
      "{" + base + R"(, "selections": null})",                        // null selections
      "{" + base + R"(, "selections": {"fn": 1}})",                   // a non-text value
      "{" + base + R"(, "selections": {}, "builtCRC": 4294967296})",  // beyond 32 bits
      "{" + base + R"(, "selections": {}, "builtCRC": -1})",
      R"({"createdAt": "2025-03-01T09:30:00.5Z", "definitionID": "def", "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "n", "updatedAt": "2025-03-01T09:30:00Z", "selections": {}})",
      R"({"createdAt": "2025-03-01T09:30:00Z", "definitionID": "def", "id": "E621E1F8C36C495A93FC0C247A3E6E5F", "name": "n", "updatedAt": "2025-03-01T09:30:00Z", "selections": {}})",
      R"({"createdAt": "2025-03-01T09:30:00Z", "definitionID": "def", "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "name": "n", "selections": {}})",
  };
  // The failing document is streamed with the assertion so the refused case is identifiable.
  for (const auto& document : refused) EXPECT_NE(invalidVariantText(document), "") << document;
}

TEST(FirmwareFlashRecordFile, WritesAndReadsTheRecordForm) {
  // The 400 ms fraction does not appear in the written date, and the decoded record still compares
  // equal to this one.
  const FirmwareFlashRecord restore(kRecordID, date("2025-03-01T09:30:00Z") + 400ms,
                                    KeyboardID{0x046A, 0x01E2, 0x03100000}, "def", 0xFFFFFFFFu,
                                    std::nullopt, std::nullopt, {});
  // The IDs print in decimal: 0x046A is 1130, 0x01E2 is 482 and 0x03100000 is 51380224; the absent
  // variant fields leave no keys at all.
  EXPECT_EQ(writeJson(Json(restore), JsonStyle::pretty, JsonSlashes::escaped),
            "{\n"
            "  \"crc\" : 4294967295,\n"
            "  \"date\" : \"2025-03-01T09:30:00Z\",\n"
            "  \"definitionID\" : \"def\",\n"
            "  \"id\" : \"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9\",\n"
            "  \"keyboard\" : {\n"
            "    \"locationID\" : 51380224,\n"
            "    \"productID\" : 482,\n"
            "    \"vendorID\" : 1130\n"
            "  },\n"
            "  \"selections\" : {}\n"
            "}");
  EXPECT_EQ(json::as<FirmwareFlashRecord>(Json(restore)), restore);

  // A record that names a variant and carries selections, unlike the one above.
  const FirmwareFlashRecord installed(kRecordID, date("2025-03-01T09:30:00Z"), KeyboardID{1, 2, 3},
                                      "def", 7, kVariantID, "v/1", {{"fn", "on"}});
  const Json json = Json(installed);
  // The variant identifier is written as upper-case hyphenated UUID text.
  EXPECT_EQ(json["variantID"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(json::as<FirmwareFlashRecord>(json), installed);

  // Explicit nulls for the optional variant keys decode as absent rather than failing.
  Json nulls = json;
  nulls["variantID"] = nullptr;
  nulls["variantName"] = nullptr;
  EXPECT_FALSE(json::as<FirmwareFlashRecord>(nulls).variantID);

  // Each change breaks one rule: a vendor ID beyond 16 bits, a CRC of 2^32, missing selections,
  // and an unparseable date.
  for (auto change : std::vector<std::function<void(Json&)>>{
           [](Json& j) { j["keyboard"]["vendorID"] = 65536; },
           [](Json& j) { j["crc"] = 4294967296; },
           [](Json& j) { j.erase("selections"); },
           [](Json& j) { j["date"] = "yesterday"; },
       }) {
    // A fresh copy per change, so each broken document differs from a valid one in exactly one
    // place.
    Json broken = json;
    change(broken);
    EXPECT_THROW(json::as<FirmwareFlashRecord>(broken), JsonDecodingError) << broken.dump();
  }
}
