/*
 * Tests for how definition documents are read and checked: the hex readers for integers and byte
 * strings, the issues reported for each flawed document, and the model a valid document becomes.
 * Most validation tests start from baseDocument, change it through the small Json builders below,
 * and collect issues with issuesOf, which parses the bytes and unwraps the InvalidDefinition
 * error. Expected issue lists are compared whole, so they also fix the order in which checks
 * report. A document passes when the issue list comes back empty. Parsed models are compared
 * against values built by hand.
 */
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CustomFirmware/DefinitionTestSupport.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::definition_file_tests {

using orvane::testing::documentBytes;

namespace {

using Issues = std::vector<DefinitionIssue>;
using I = DefinitionIssue;

// The smallest valid definition: an image of 256 bytes, one group, no options.
// Arrays are spelt Json::array({...}): a braced list holding one Json is a
// copy of it for clang and a one-element array for g++.
Json baseDocument() {
  // The tests below show the size of 256 leaves room between a 48-byte protected header and 4
  // protected CRC bytes at the end: an edit at 47 is protected, 48 passes, and the last four bytes
  // are refused.
  return Json::parse(R"({
    "schema": 1, "id": "def", "name": "Def",
    "firmware": {"vendorID": "046A", "productID": "0x01E2", "versionCode": 279,
                 "catalogName": "ABC", "size": 256, "crc32": "0x12345678"},
    "groups": [{"id": "g", "name": "G"}],
    "options": []
  })");
}

// The offset is a Json so that a test can pass a number or hex text. The original and replacement
// are hex byte text.
Json edit(Json offset, std::string original, std::string replacement) {
  return {{"offset", std::move(offset)},
          {"original", std::move(original)},
          {"replacement", std::move(replacement)}};
}

// Every value gets the fixed name "V". An empty edits list is allowed here and gives a value that
// changes nothing.
Json value(std::string id, std::vector<Json> edits) {
  return {{"id", std::move(id)}, {"name", "V"}, {"edits", std::move(edits)}};
}

// The group defaults to "g", the only group in baseDocument, so the option resolves unless a test
// names another group.
Json valuesOption(std::string id, std::vector<Json> values, std::string group = "g") {
  return {{"id", std::move(id)}, {"group", std::move(group)}, {"name", "O"}, {"values", values}};
}

// Builds a slot option: at the offset, the original bytes are replaced by one item of the named
// palette.
Json slotOption(std::string id, Json offset, std::string original, std::string palette) {
  return {{"id", std::move(id)},
          {"group", "g"},
          {"name", "S"},
          {"slot", {{"offset", std::move(offset)}, {"original", original}, {"palette", palette}}}};
}

// Every item gets the name "I". An empty item list still yields a palette, with an empty items
// array.
Json palette(std::string id, std::vector<std::pair<std::string, std::string>> items) {
  Json list = Json::array();
  for (auto& [itemID, bytes] : items)
    list.push_back({{"id", itemID}, {"name", "I"}, {"bytes", bytes}});
  return {{"id", std::move(id)}, {"items", list}};
}

// The issues of parsing `document`; none when it parses.
Issues issuesOf(const Json& document) {
  // Runs the parse and captures a thrown CustomFirmwareError. No error means the document passed,
  // so the issue list is empty.
  const auto error = orvane::testing::thrownError<CustomFirmwareError>(
      [&] { DefinitionFile::parse(documentBytes(document), "doc.orvanefw"); });
  if (!error) return {};
  // Any other error case fails the EXPECT below and yields no issues.
  const auto* invalid = error->as<CustomFirmwareError::InvalidDefinition>();
  EXPECT_NE(invalid, nullptr);
  if (invalid == nullptr) return {};
  // The source name handed to parse must come back on the error unchanged.
  EXPECT_EQ(invalid->source, "doc.orvanefw");
  return invalid->issues;
}

// Joins each description with "; " so that failure messages show what was reported. The empty
// string stands for no issues.
std::string describe(const Issues& issues) {
  std::string text;
  for (const auto& issue : issues) text += issue.description() + "; ";
  return text;
}

}  // namespace

TEST(DefinitionHexReaders, Integers) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  // The cases show the rules. A 0x prefix is optional and either case is accepted. A sign may come
  // before or after the prefix. Digits are always hex, so "-10" is -16. Space separators are
  // trimmed, including Unicode ones, but a newline is not. The range is full int64:
  // "8000000000000000" overflows, while the same digits with a minus sign give INT64_MIN.
  const std::vector<Case> cases = {
      {"046A", 0x046A},
      {"0x046a", 0x046A},
      {" 0X46A\t", 0x046A},
      {"\u00A00x10\u2003", 0x10},  // other space separators are trimmed too
      {"-10", -16},
      {"+ff", 255},
      {"0x-1", -1},
      {"7FFFFFFFFFFFFFFF", INT64_MAX},
      {"-8000000000000000", INT64_MIN},
      {"8000000000000000", std::nullopt},
      {"10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"0x0x1", std::nullopt},
      {"-", std::nullopt},
      {"0x10\n", std::nullopt},  // line breaks are not trimmed
      {"1 0", std::nullopt},
      {"12g", std::nullopt},
  };
  // The quoted text in the message shows which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(parseHexInteger(c.text), c.expected) << "'" << c.text << "'";
}

TEST(DefinitionHexReaders, Bytes) {
  using B = std::vector<std::uint8_t>;
  struct Case {
    std::string text;
    std::optional<B> expected;
  };
  // Whitespace, newlines included, may sit between byte pairs. An odd digit count ("ABC"), a 0x
  // prefix and non-ASCII text are refused. Empty or blank text gives an empty vector rather than a
  // failure.
  const std::vector<Case> cases = {
      {"30B600", B{0x30, 0xB6, 0x00}},
      {"30 b6 00", B{0x30, 0xB6, 0x00}},
      {"30 B6\n00", B{0x30, 0xB6, 0x00}},
      {"DEADBEEF", B{0xDE, 0xAD, 0xBE, 0xEF}},
      {"de ad be ef", B{0xDE, 0xAD, 0xBE, 0xEF}},
      {"", B{}},
      {" \n\t", B{}},
      {"ABC", std::nullopt},
      {"0x30", std::nullopt},
      {"3 0 G0", std::nullopt},
      {"é0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseHexBytes(c.text), c.expected) << "'" << c.text << "'";
}

// One fixture per issue, in the order in which validation reports them.
TEST(DefinitionValidation, EachFixtureShowsItsIssue) {
  // change edits a fresh base document in place. expected is the exact and complete issue list.
  struct Case {
    std::string name;
    std::function<void(Json&)> change;
    Issues expected;
  };
  // A numeric vendorID of 65536 is beyond 16 bits and is reported as invalidHex, just like
  // unreadable text.
  const std::vector<Case> cases = {
      {"vendorID beyond 16 bits",
       [](Json& d) { d["firmware"]["vendorID"] = 65536; },
       {I::invalidHex("firmware.vendorID")}},
      {"negative productID text",
       [](Json& d) { d["firmware"]["productID"] = "-1"; },
       {I::invalidHex("firmware.productID")}},
      {"unreadable versionCode",
       [](Json& d) { d["firmware"]["versionCode"] = "v1"; },
       {I::invalidHex("firmware.versionCode")}},
      {"crc32 beyond 32 bits",
       [](Json& d) { d["firmware"]["crc32"] = 4294967296; },
       {I::invalidHex("firmware.crc32")}},
      {"size too small",
       [](Json& d) { d["firmware"]["size"] = 48; },
       {I::malformed("firmware.size 48")}},
      {"size negative",
       [](Json& d) { d["firmware"]["size"] = -1; },
       {I::malformed("firmware.size -1")}},
      {"size too large",
       [](Json& d) { d["firmware"]["size"] = 2097153; },
       {I::malformed("firmware.size 2097153")}},
      {"repeated group",
       [](Json& d) {
         // A second group with the id "g" is reported once, as a duplicate of that id.
         d["groups"].push_back({{"id", "g"}, {"name", "G2"}});
       },
       {I::duplicateID("g")}},
      {"repeated palette",
       [](Json& d) {
         // Palette ids must be unique across the palettes array.
         d["palettes"] = Json::array({palette("p", {}), palette("p", {})});
       },
       {I::duplicateID("p")}},
      {"unreadable palette item",
       [](Json& d) {
         // "ABC" has an odd number of digits; the issue path names the palette and the item.
         d["palettes"] = Json::array({palette("p", {{"x", "ABC"}})});
       },
       {I::invalidHex("palettes.p.x")}},
      {"repeated option",
       [](Json& d) {
         d["options"] = Json::array(
             {valuesOption("o", {value("a", {})}), valuesOption("o", {value("a", {})})});
       },
       {I::duplicateID("o")}},
      {"unknown group",
       [](Json& d) { d["options"] = Json::array({valuesOption("o", {value("a", {})}, "nope")}); },
       {I::unknownGroup("o", "nope")}},
      {"stability in the wrong case",
       [](Json& d) {
         // Only the stability issue is expected, although the palette "none" does not exist. A
         // stability in the wrong case therefore ends the checks of that option. Lowercase
         // "verified" is accepted in the complete-definition test.
         auto option = valuesOption("o", {});  // would also be noValues: never examined
         option["stability"] = "Verified";
         option["slot"] = {{"offset", 1}, {"original", "00"}, {"palette", "none"}};
         d["options"] = Json::array({option});
       },
       {I::malformed("option o: stability Verified")}},
      {"values and slot",
       [](Json& d) {
         // The option has both values and a slot, which is refused.
         auto option = valuesOption("o", {value("a", {})});
         option["slot"] = {{"offset", 64}, {"original", "00"}, {"palette", "p"}};
         d["options"] = Json::array({option});
       },
       {I::malformed("option o needs exactly one of values / slot")}},
      {"neither values nor slot",
       [](Json& d) {
         // The option has neither values nor a slot, which is also refused.
         d["options"] = Json::array({{{"id", "o"}, {"group", "g"}, {"name", "O"}}});
       },
       {I::malformed("option o needs exactly one of values / slot")}},
      {"no values",
       [](Json& d) { d["options"] = Json::array({valuesOption("o", {})}); },
       {I::noValues("o")}},
      {"a value named stock",
       [](Json& d) { d["options"] = Json::array({valuesOption("o", {value("stock", {})})}); },
       {I::duplicateID("o.stock")}},
      {"repeated value",
       [](Json& d) {
         // Value ids must be unique within their option. The path joins the option and value ids.
         d["options"] = Json::array({valuesOption("o", {value("a", {}), value("a", {})})});
       },
       {I::duplicateID("o.a")}},
      {"unreadable offset",
       [](Json& d) {
         // An unreadable offset, like the unreadable replacement below, is reported under
         // options.o.v, naming the value rather than the edit.
         d["options"] = Json::array({valuesOption("o", {value("v", {edit("xyz", "00", "01")})})});
       },
       {I::invalidHex("options.o.v")}},
      {"unreadable replacement",
       [](Json& d) {
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(64, "00", "0")})})});
       },
       {I::invalidHex("options.o.v")}},
      {"edit lengths differ",
       [](Json& d) {
         // The replacement must be exactly as long as the original.
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(64, "00", "0102")})})});
       },
       {I::lengthMismatch("o", "v")}},
      {"empty edit",
       [](Json& d) {
         // Empty original and replacement have equal lengths, yet a zero-length edit is still
         // reported as lengthMismatch.
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(64, "", "")})})});
       },
       {I::lengthMismatch("o", "v")}},
      {"unknown palette",
       [](Json& d) { d["options"] = Json::array({slotOption("o", 64, "00", "q")}); },
       {I::unknownPalette("o", "q")}},
      {"slot without palettes at all",
       [](Json& d) { d["options"] = Json::array({slotOption("o", 64, "00", "p")}); },
       {I::unknownPalette("o", "p")}},
      {"empty slot original",
       [](Json& d) {
         // parseHexBytes accepts empty text, but an empty slot original is refused here as
         // invalidHex.
         d["palettes"] = Json::array({palette("p", {})});
         d["options"] = Json::array({slotOption("o", 64, "", "p")});
       },
       {I::invalidHex("options.o.slot")}},
      {"palette item of another length",
       [](Json& d) {
         // Every palette item must be as long as the slot original. The issue names the item id.
         d["palettes"] = Json::array({palette("p", {{"a", "0102"}})});
         d["options"] = Json::array({slotOption("o", 64, "00", "p")});
       },
       {I::lengthMismatch("o", "a")}},
      {"palette item named like the stock value",
       [](Json& d) {
         // Neither item holds the original bytes 00, so an implicit "stock" value is added and the
         // item ids collide with it. Only one duplicateID is expected, even though two items are
         // named "stock".
         d["palettes"] = Json::array({palette("p", {{"stock", "01"}, {"stock", "02"}})});
         d["options"] = Json::array({slotOption("o", 64, "00", "p")});
       },
       {I::duplicateID("o.stock")}},
      {"edit past the end",
       [](Json& d) {
         // Four bytes at 254 would end at 258, past the size of 256. The issue carries the edit's
         // start offset.
         d["options"] =
             Json::array({valuesOption("o", {value("v", {edit(254, "00000000", "01010101")})})});
       },
       {I::outOfRange("o", 254)}},
      {"edit before the start",
       [](Json& d) {
         // The offset is given as the text "-1", so it reads as negative and falls before the
         // image.
         d["options"] = Json::array({valuesOption("o", {value("v", {edit("-1", "00", "01")})})});
       },
       {I::outOfRange("o", -1)}},
      {"edit whose end overflows",
       [](Json& d) {
         // INT64_MAX plus 2 bytes cannot be represented. The end must still count as out of range
         // rather than wrapping around.
         d["options"] = Json::array(
             {valuesOption("o", {value("v", {edit("7FFFFFFFFFFFFFFF", "0000", "0101")})})});
       },
       {I::outOfRange("o", INT64_MAX)}},
      {"edit in the header",
       [](Json& d) {
         // Bytes 47 and 48 include byte 47, which lies inside the first 48 bytes.
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(47, "0000", "0101")})})});
       },
       {I::protectedRange("o", 47)}},
      {"edit on the CRC",
       [](Json& d) {
         // Bytes 251 and 252 reach byte 252, the first of the last four bytes (252 to 255).
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(251, "0000", "0101")})})});
       },
       {I::protectedRange("o", 251)}},
      {"edits of one value overlap",
       [](Json& d) {
         // 0x100 to 0x103 and 0x102 to 0x103 share bytes. The overlap is reported at 258 (0x102),
         // the start of the later edit. The size is raised to 1024 so that 0x100 fits.
         d["options"] = Json::array({valuesOption(
             "o",
             {value("v", {edit("0x100", "00000000", "01010101"), edit(0x102, "0000", "0202")})})});
         d["firmware"]["size"] = 1024;
       },
       {I::overlap("o", "o", 258)}},
      {"a later option edits an earlier one's bytes",
       [](Json& d) {
         // Option a covers bytes 64 and 65, and option b's edit at 65 hits them. The issue names
         // the later option, then the earlier one, then the offset.
         d["options"] = Json::array({valuesOption("a", {value("v", {edit(64, "0000", "0101")})}),
                                     valuesOption("b", {value("w", {edit(65, "00", "02")})})});
       },
       {I::overlap("b", "a", 65)}},
      {"schema 2 hides every other problem",
       [](Json& d) {
         // The options here would also give noValues. Only the schema issue is expected, so the
         // schema check runs first and stops all other checks.
         d["schema"] = 2;
         d["options"] = Json::array({valuesOption("o", {})});
       },
       {I::unsupportedSchema(2)}},
  };
  // Every case starts from a fresh base document, so changes never leak from one case to the next.
  for (const auto& c : cases) {
    Json document = baseDocument();
    c.change(document);
    const Issues issues = issuesOf(document);
    EXPECT_EQ(issues, c.expected) << c.name << ": " << describe(issues);
  }
}

// A missing required key or a scalar of the wrong JSON type keeps the document from decoding. The
// parse then reports one Malformed issue.
TEST(DefinitionValidation, DocumentsThatDecodeIntoNothingAreMalformed) {
  const std::vector<std::pair<std::string, std::function<void(Json&)>>> cases = {
      {"no groups", [](Json& d) { d.erase("groups"); }},
      {"size as text", [](Json& d) { d["firmware"]["size"] = "0x10000"; }},
      {"null id", [](Json& d) { d["id"] = nullptr; }},
      {"boolean scalar", [](Json& d) { d["firmware"]["crc32"] = true; }},
      {"fractional scalar", [](Json& d) { d["firmware"]["crc32"] = 1.5; }},
      {"edits not an array",
       [](Json& d) {
         d["options"] =
             Json::array({valuesOption("o", {{{"id", "v"}, {"name", "V"}, {"edits", 1}}})});
       }},
  };
  for (const auto& [name, change] : cases) {
    Json document = baseDocument();
    change(document);
    const Issues issues = issuesOf(document);
    ASSERT_EQ(issues.size(), 1u) << name;
    EXPECT_TRUE(std::holds_alternative<I::Malformed>(issues[0].value)) << name;
  }
  // Raw texts that are empty, unterminated JSON, an array root, or an object missing almost every
  // field.
  for (std::string text : {"", "{", "[]", "{\"schema\": 1}"}) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The parse must throw; reaching ADD_FAILURE means the text was accepted.
    try {
      DefinitionFile::parse(bytes, "x");
      ADD_FAILURE() << text;
    } catch (const CustomFirmwareError& error) {
      const auto& issues = error.as<CustomFirmwareError::InvalidDefinition>()->issues;
      ASSERT_EQ(issues.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<I::Malformed>(issues[0].value));
    }
  }
}

TEST(DefinitionValidation, ReportsEveryIssueInCheckOrder) {
  Json document = baseDocument();
  document["firmware"]["size"] = 1024;
  document["firmware"]["vendorID"] = "zz";
  document["groups"].push_back({{"id", "g"}, {"name", "again"}});
  document["palettes"] = Json::array({palette("p", {{"bad", "1"}})});
  // Each option carries its own issue. The bad vendorID, the repeated group and the bad palette
  // item do not stop the later checks, so all five issues are expected, in the order fingerprint,
  // groups, palettes, options.
  document["options"] = Json::array({
      valuesOption("o", {value("v", {edit(10, "00", "01")})}, "missing"),
      valuesOption("n", {}),
  });
  // The fingerprint is invalid, so the edit at 10 reports no range issue.
  EXPECT_EQ(issuesOf(document), (Issues{I::invalidHex("firmware.vendorID"), I::duplicateID("g"),
                                        I::invalidHex("palettes.p.bad"),
                                        I::unknownGroup("o", "missing"), I::noValues("n")}));
}

TEST(DefinitionValidation, BoundariesThatPass) {
  // The edit at 248 ends at 252, just before the four CRC bytes of a 256-byte image.
  const std::vector<std::pair<std::string, std::function<void(Json&)>>> cases = {
      {"smallest size", [](Json& d) { d["firmware"]["size"] = 49; }},
      {"largest size", [](Json& d) { d["firmware"]["size"] = 2097152; }},
      {"vendorID FFFF", [](Json& d) { d["firmware"]["vendorID"] = "FFFF"; }},
      {"crc32 all ones", [](Json& d) { d["firmware"]["crc32"] = 4294967295; }},
      {"edit right after the header",
       [](Json& d) {
         d["options"] = Json::array({valuesOption("o", {value("v", {edit(48, "0000", "0101")})})});
       }},
      {"edit right before the CRC",
       [](Json& d) {
         d["options"] =
             Json::array({valuesOption("o", {value("v", {edit(248, "00000000", "01010101")})})});
       }},
      {"two values of one option on the same bytes",
       [](Json& d) {
         // Two values of one option may edit the same bytes without an overlap issue, unlike edits
         // within one value or across options.
         d["options"] = Json::array({valuesOption(
             "o", {value("a", {edit(64, "00", "01")}), value("b", {edit(64, "00", "02")})})});
       }},
      {"unknown keys and null optionals",
       [](Json& d) {
         // Unknown keys are ignored, and null optional fields count as absent. With slot null and
         // values present, the exactly-one rule holds.
         d["extra"] = {{"anything", 1}};
         d["notes"] = nullptr;
         auto option = valuesOption("o", {value("a", {})});
         option["stability"] = nullptr;
         option["slot"] = nullptr;
         option["comment"] = "x";
         d["options"] = Json::array({option});
       }},
      {"empty identifiers",
       [](Json& d) { d["options"] = Json::array({valuesOption("", {value("", {})})}); }},
  };
  for (const auto& [name, change] : cases) {
    Json document = baseDocument();
    change(document);
    EXPECT_EQ(describe(issuesOf(document)), "") << name;
  }
  // An edit right before the CRC, read literally: 4 bytes at 248 pass.
  Json document = baseDocument();
  // With a size of 65536 the CRC bytes are 65532 to 65535. Four bytes at 65528 end at 65532. Four
  // bytes at 65529 reach 65532, so they are protected. Four bytes at 65534 end at 65538, past the
  // end, and are reported as outOfRange rather than protected.
  document["firmware"]["size"] = 65536;
  document["options"] =
      Json::array({valuesOption("o", {value("v", {edit(65528, "00000000", "01010101")})})});
  EXPECT_EQ(issuesOf(document), Issues{});
  document["options"] =
      Json::array({valuesOption("o", {value("v", {edit(65529, "00000000", "01010101")})})});
  EXPECT_EQ(issuesOf(document), (Issues{I::protectedRange("o", 65529)}));
  document["options"] =
      Json::array({valuesOption("o", {value("v", {edit(65534, "00000000", "01010101")})})});
  EXPECT_EQ(issuesOf(document), (Issues{I::outOfRange("o", 65534)}));
}

TEST(DefinitionValidation, ScalarFormsDenoteTheSameOffset) {
  // The number 256 and the texts "0x100" and "100" all give 256, because offset text is read as
  // hex even without a prefix.
  for (Json offset : {Json(256), Json("0x100"), Json("100")}) {
    Json document = baseDocument();
    document["firmware"]["size"] = 1024;
    document["options"] =
        Json::array({valuesOption("o", {value("v", {edit(offset, "00", "01")})})});
    auto definition = DefinitionFile::parse(documentBytes(document), "x");
    // values[1] is used because index 0 holds the implicit stock value placed before the listed
    // values.
    EXPECT_EQ(definition.options[0].values[1].edits[0].offset, 256) << offset.dump();
  }
}

TEST(DefinitionValidation, ADroppedPaletteItemIsReportedOnceForEverySlot) {
  Json document = baseDocument();
  // Item "bad" has one digit, an odd count. It is reported once under palettes and not again for
  // each slot that uses the palette.
  document["palettes"] = Json::array({palette("p", {{"a", "00"}, {"bad", "0"}, {"b", "01"}})});
  document["options"] =
      Json::array({slotOption("s1", 64, "00", "p"), slotOption("s2", 80, "00", "p")});
  EXPECT_EQ(issuesOf(document), (Issues{I::invalidHex("palettes.p.bad")}));
}

TEST(DefinitionValidation, APaletteExpandedBeyondTheEditBudgetIsRefused) {
  // 4096 items of 64 bytes over 40 slots: 20 MiB of edits from a small file.
  std::vector<std::pair<std::string, std::string>> items;
  // Each item is 128 hex digits, that is 64 bytes. The first three digits are the low hex digits
  // of i, which keeps all 4096 items distinct.
  for (int i = 0; i < 4096; ++i) {
    std::string bytes(128, '0');
    bytes[0] = "0123456789ABCDEF"[i & 15];
    bytes[1] = "0123456789ABCDEF"[(i >> 4) & 15];
    bytes[2] = "0123456789ABCDEF"[(i >> 8) & 15];
    items.emplace_back("i" + std::to_string(i), bytes);
  }
  Json document = baseDocument();
  document["firmware"]["size"] = 2097152;
  document["palettes"] = Json::array({palette("p", items)});
  // The slots sit 64 bytes apart from offset 64 and hold 64 bytes each, so they never overlap. The
  // last one starts at 2560, well inside 2 MiB.
  for (int s = 0; s < 40; ++s) {
    document["options"].push_back(
        slotOption("s" + std::to_string(s), 64 + 64 * s, std::string(128, '0'), "p"));
  }
  const Issues issues = issuesOf(document);
  ASSERT_FALSE(issues.empty());
  // The last issue must be the edit budget refusal, naming slot s39.
  EXPECT_EQ(issues.back(), I::malformed("option s39: too many edit bytes"));
}

TEST(DefinitionParsing, ACompleteDefinitionBecomesItsModel) {
  const std::string text = R"json({
    "schema": 1, "id": "tarok75-0117", "name": "Tarok 75 (0117)", "notes": "Read me",
    "firmware": {"vendorID": 1130, "productID": "01E2", "versionCode": "0x117",
                 "catalogName": "TAROK75", "size": 1024, "crc32": 305419896},
    "palettes": [{"id": "key-action", "items": [
      {"id": "previous-track", "name": "Previous", "bytes": "30 B6 00"},
      {"id": "play-pause", "name": "Play", "bytes": "30 CD 00"},
      {"id": "next-track", "name": "Next", "bytes": "30 b5 00"}]}],
    "groups": [{"id": "keys", "name": "Keys", "detail": "Remaps"}, {"id": "light", "name": "Light"}],
    "options": [
      {"id": "fn-lock", "group": "keys", "name": "Fn lock", "stability": "verified",
       "values": [{"id": "on", "name": "On", "edits": [{"offset": "0x80", "original": "00", "replacement": "01"}]}]},
      {"id": "glow", "group": "light", "name": "Glow", "detail": "Idle glow",
       "values": [{"id": "dim", "name": "Dim", "edits": [{"offset": 160, "original": "10 20", "replacement": "08 10"}]},
                  {"id": "off", "name": "Off", "edits": []}]},
      {"id": "f1", "group": "keys", "name": "F1", "slot": {"offset": "0x200", "original": "30B600", "palette": "key-action"}}
    ]
  })json";
  const std::vector<std::uint8_t> data(text.begin(), text.end());
  // FirmwareDefinition::parse takes the same bytes and source name as the DefinitionFile::parse
  // calls elsewhere.
  const FirmwareDefinition definition = FirmwareDefinition::parse(data, "tarok.orvanefw");

  using B = std::vector<std::uint8_t>;
  // The decimal numbers give the same values as the hex: 1130 is 0x046A and 305419896 is
  // 0x12345678. A value option gets an implicit "stock" value first, with an empty name and no
  // edits. A missing stability becomes experimental. fn-lock, with stock plus one value, is the
  // only toggle. In f1 the item previous-track holds the original bytes, so it becomes the stock
  // value. Each item turns into an edit at the slot offset, using the slot original.
  const FirmwareDefinition expected{
      "tarok75-0117",
      "Tarok 75 (0117)",
      "Read me",
      FirmwareFingerprint{0x046A, 0x01E2, 0x0117, "TAROK75", 1024, 0x12345678},
      {OptionGroup{"keys", "Keys", "Remaps"}, OptionGroup{"light", "Light", std::nullopt}},
      {
          CustomizationOption{"fn-lock",
                              "keys",
                              "Fn lock",
                              std::nullopt,
                              OptionStability::verified,
                              {OptionValue{"stock", "", true, {}},
                               OptionValue{"on", "On", false, {ByteEdit{0x80, B{0x00}, B{0x01}}}}},
                              true},
          CustomizationOption{
              "glow",
              "light",
              "Glow",
              "Idle glow",
              OptionStability::experimental,
              {OptionValue{"stock", "", true, {}},
               OptionValue{"dim", "Dim", false, {ByteEdit{160, B{0x10, 0x20}, B{0x08, 0x10}}}},
               OptionValue{"off", "Off", false, {}}},
              false},
          CustomizationOption{
              "f1",
              "keys",
              "F1",
              std::nullopt,
              OptionStability::experimental,
              {OptionValue{"previous-track",
                           "Previous",
                           true,
                           {ByteEdit{0x200, B{0x30, 0xB6, 0x00}, B{0x30, 0xB6, 0x00}}}},
               OptionValue{"play-pause",
                           "Play",
                           false,
                           {ByteEdit{0x200, B{0x30, 0xB6, 0x00}, B{0x30, 0xCD, 0x00}}}},
               OptionValue{"next-track",
                           "Next",
                           false,
                           {ByteEdit{0x200, B{0x30, 0xB6, 0x00}, B{0x30, 0xB5, 0x00}}}}},
              false},
      }};
  EXPECT_EQ(definition, expected);
}

TEST(DefinitionParsing, SlotStockValueComesFromTheLastMatchingItem) {
  Json document = baseDocument();
  // Both "first" and "last" hold the original 00. "last" becomes the stock value and moves to the
  // front, while "first" is dropped, leaving two values.
  document["palettes"] =
      Json::array({palette("p", {{"first", "00"}, {"x", "01"}, {"last", "00"}})});
  document["options"] = Json::array({slotOption("s", 64, "00", "p")});
  auto definition = DefinitionFile::parse(documentBytes(document), "x");
  const auto& values = definition.options[0].values;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].id, "last");
  EXPECT_TRUE(values[0].isStock);
  EXPECT_EQ(values[1].id, "x");

  // Without an item holding the stock bytes, the stock value is implicit.
  document["palettes"] = Json::array({palette("p", {})});
  // With an empty palette the only value is the implicit stock one.
  definition = DefinitionFile::parse(documentBytes(document), "x");
  EXPECT_EQ(definition.options[0].values,
            (std::vector<OptionValue>{OptionValue{"stock", "", true, {}}}));
  // A slot option holding only its stock value is not a toggle.
  EXPECT_FALSE(definition.options[0].isToggle);
}

}  // namespace orvane::definition_file_tests
