/*
 * Tests for the Json support functions. writeJson output is checked byte for byte: keys sorted,
 * compact or pretty style, '/' plain or escaped, whole-valued doubles written as integers, invalid
 * UTF-8 replaced. parseJson is strict, nests at most 256 levels and reports every rejection as
 * JsonDecodingError. json::read, readOptional and as check type and numeric range, and their
 * errors name a "$"-rooted path. That path stays correct through nested records such as
 * ProfileSettings and LEDColor, vectors and optional members.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

// Keys come out sorted whatever order the value was built in; empty containers print as {} and []
// in both styles. Pretty output indents by two spaces and separates key and value with " : ".
TEST(JsonWriter, FormsByteForByte) {
  Json value = {{"b", {1, 2}}, {"a", "x/y"}, {"c", Json::object()}, {"d", Json::array()}};
  EXPECT_EQ(writeJson(value), R"({"a":"x/y","b":[1,2],"c":{},"d":[]})");
  EXPECT_EQ(writeJson(value, JsonStyle::compact, JsonSlashes::escaped),
            R"({"a":"x\/y","b":[1,2],"c":{},"d":[]})");
  EXPECT_EQ(
      writeJson(value, JsonStyle::pretty),
      "{\n  \"a\" : \"x/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
  EXPECT_EQ(
      writeJson(value, JsonStyle::pretty, JsonSlashes::escaped),
      "{\n  \"a\" : \"x\\/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
}

TEST(JsonWriter, ScalarsAndText) {
  // A double with no fractional part is written like an integer: 1.0 gives "1".
  EXPECT_EQ(writeJson(Json(1.0)), "1");
  EXPECT_EQ(writeJson(Json(0.5)), "0.5");
  // Non-ASCII text passes through unescaped; only the newline and the quote are escaped.
  EXPECT_EQ(writeJson(Json("键盘\n\"")), "\"键盘\\n\\\"\"");
  // The invalid byte 0xFF becomes EF BF BD, the UTF-8 form of the replacement character.
  EXPECT_EQ(writeJson(Json(std::string("\xff"))), "\"\xEF\xBF\xBD\"");
  // Deep inside a value as well: the compact form of a document with and
  // without a floating-point number differs in nothing else.
  EXPECT_EQ(writeJson(Json{{"b", {1.0, 2.5}}, {"a", {{"\xff", std::string("x\xff")}}}}),
            "{\"a\":{\"\xEF\xBF\xBD\":\"x\xEF\xBF\xBD\"},\"b\":[1,2.5]}");
  EXPECT_EQ(writeJson(Json{{"b", {1, 2}}, {"a", {{"\xff", std::string("x\xff")}}}}),
            "{\"a\":{\"\xEF\xBF\xBD\":\"x\xEF\xBF\xBD\"},\"b\":[1,2]}");
}

TEST(JsonReader, ChecksTypeAndRange) {
  Json object =
      parseJson(R"({"small":255,"big":256,"neg":-1,"f":2.0,"half":2.5,"s":"t","n":null})");
  // 255 fits uint8 and 256 does not; -1 fails for unsigned but reads as int. 2.0 reads as 2, while
  // 2.5 is refused rather than truncated.
  EXPECT_EQ(json::read<std::uint8_t>(object, "small"), 255);
  EXPECT_THROW(json::read<std::uint8_t>(object, "big"), JsonDecodingError);
  EXPECT_THROW(json::read<std::uint32_t>(object, "neg"), JsonDecodingError);
  EXPECT_EQ(json::read<int>(object, "neg"), -1);
  EXPECT_EQ(json::read<int>(object, "f"), 2);
  EXPECT_THROW(json::read<int>(object, "half"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(object, "s"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(object, "missing"), JsonDecodingError);
  // Null counts as absent only for readOptional. A present value of the wrong type still fails
  // even there.
  EXPECT_THROW(json::read<int>(object, "n"), JsonDecodingError);
  EXPECT_EQ(json::readOptional<int>(object, "n"), std::nullopt);
  EXPECT_EQ(json::readOptional<int>(object, "missing"), std::nullopt);
  EXPECT_THROW(json::readOptional<int>(object, "s"), JsonDecodingError);
  EXPECT_THROW(json::read<bool>(object, "small"), JsonDecodingError);
  // Reading a member of an array is a decoding error, not a lookup on the array.
  EXPECT_THROW(json::read<int>(Json::array(), "x"), JsonDecodingError);
}

TEST(JsonReader, ErrorNamesThePath) {
  try {
    json::read<std::vector<std::uint8_t>>(parseJson(R"({"v":[1,300]})"), "v");
    FAIL();
  } catch (const JsonDecodingError& error) {
    // The path names the member and then the element index: here the second element, whose value
    // does not fit uint8.
    EXPECT_STREQ(error.what(), "$.v[1]: number 300 is out of range");
  }
}

// Records whose from_json reads its members by "$"-relative paths: an error in
// a nested one names the member from the document's root.
TEST(JsonReader, NestedRecordErrorsNameTheFullPath) {
  // The default ProfileSettings in Json form is the base. with() copies it and replaces one
  // member, so each case differs from a valid document in one place.
  const Json settings = ProfileSettings{};
  auto with = [&](const char* key, Json value) {
    Json changed = settings;
    changed[key] = std::move(value);
    return changed;
  };
  Json badGreen = settings;
  // 256 is out of range for the colour's green member, as the expected message shows.
  badGreen["color"]["g"] = 256;
  Json noBlue = Json(LEDColor{});
  noBlue.erase("b");

  struct Case {
    const char* name;
    Json document;
    std::function<void(const Json&)> read;
    const char* message;
  };
  auto readSettings = [](const Json& document) {
    json::read<ProfileSettings>(document, "settings");
  };
  const std::vector<Case> cases = {
      {"member of a nested record", Json{{"settings", with("brightness", "high")}}, readSettings,
       "$.settings.brightness: expected a number, found string"},
      {"record two levels down", Json{{"settings", badGreen}}, readSettings,
       "$.settings.color.g: number 256 is out of range"},
      {"null nested record", Json{{"settings", with("color", nullptr)}}, readSettings,
       "$.settings.color: expected an object, found null"},
      {"null record", Json{{"settings", nullptr}}, readSettings,
       "$.settings: expected an object, found null"},
      {"missing record", Json::object(), readSettings, "$.settings: is missing"},
      {"vector element", Json{{"colors", {LEDColor::white, noBlue}}},
       [](const Json& document) { json::read<std::vector<LEDColor>>(document, "colors"); },
       "$.colors[1].b: is missing"},
      {"record inside a vector element",
       Json{{"profiles", {settings, with("color", Json{{"r", -1}, {"g", 0}, {"b", 0}})}}},
       [](const Json& document) { json::read<std::vector<ProfileSettings>>(document, "profiles"); },
       "$.profiles[1].color.r: number -1 is out of range"},
      {"nested vectors", Json{{"grid", {Json::array(), {LEDColor::white, Json{{"r", "1"}}}}}},
       [](const Json& document) {
         json::read<std::vector<std::vector<LEDColor>>>(document, "grid");
       },
       "$.grid[1][1].r: expected a number, found string"},
      {"optional record", Json{{"accent", Json{{"r", 1}, {"g", 2}, {"b", true}}}},
       [](const Json& document) { json::readOptional<LEDColor>(document, "accent"); },
       "$.accent.b: expected a number, found boolean"},
      {"value handed on with its path", badGreen,
       [](const Json& document) { json::as<LEDColor>(document["color"], "$.color"); },
       "$.color.g: number 256 is out of range"},
      {"record read outside the readers", noBlue,
       [](const Json& document) { (void)document.get<LEDColor>(); }, "$.b: is missing"},
  };
  // Every case must throw, and its message must match exactly, path included.
  for (const auto& c : cases) {
    try {
      c.read(c.document);
      ADD_FAILURE() << c.name;
    } catch (const JsonDecodingError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
  // A failed nested read leaves no prefix behind for the next document.
  try {
    json::read<int>(Json{{"x", "1"}}, "x");
    ADD_FAILURE();
  } catch (const JsonDecodingError& error) {
    EXPECT_STREQ(error.what(), "$.x: expected a number, found string");
  }
}

TEST(JsonParser, RejectsBadTextAndDeepNesting) {
  EXPECT_THROW(parseJson("{"), JsonDecodingError);
  EXPECT_THROW(parseJson("{} x"), JsonDecodingError);
  EXPECT_THROW(parseJson("// c\n{}"), JsonDecodingError);
  // 100000 levels deep is refused with the same decoding error as any bad text.
  EXPECT_THROW(parseJson(std::string(100000, '[') + std::string(100000, ']')), JsonDecodingError);
  EXPECT_NO_THROW(parseJson(std::string(100, '[') + std::string(100, ']')));
  // The limit is 256 levels of arrays and objects; brackets inside strings
  // are text, not nesting.
  EXPECT_NO_THROW(parseJson(std::string(255, '[') + "{}" + std::string(255, ']')));
  EXPECT_THROW(parseJson(std::string(256, '[') + "{}" + std::string(256, ']')), JsonDecodingError);
  // After the escaped quote, the 300 '[' are inside the string, so they add no nesting.
  EXPECT_NO_THROW(parseJson("[\"\\\"" + std::string(300, '[') + "\"]"));
}

TEST(JsonParser, EveryBadTextIsADecodingError) {
  const std::vector<std::string> texts = {
      "",
      " ",
      "1e400",  // beyond a double: nlohmann reports it as out_of_range, not parse_error
      "-1e400",
      "[1e309]",
      "{\"a\":1,}",
      "[1,]",
      "{'a':1}",
      "/* c */ {}",
      "NaN",
      "Infinity",
      "\"\xff\"",          // invalid UTF-8 inside a string
      "\"\xED\xA0\x80\"",  // an encoded surrogate
      "\"\\ud800\"",       // a lone escaped surrogate
      "\"a\nb\"",          // raw control character in a string
      "01",
      "{\"a\" 1}",
      "{} {}",
      // nlohmann's lexer takes a NUL byte for the end of its input; after the
      // value only white space may follow, and a NUL is none.
      std::string("{}\0junk", 7),
      std::string("{\"a\":1}\0", 8),
      std::string("[1] \0 2", 7),
      std::string("\0{}", 3),
      std::string("\"a\0b\"", 5),
  };
  for (const auto& text : texts) {
    EXPECT_THROW(parseJson(text), JsonDecodingError) << text;
  }
  // Surrounding white space, CR LF included, is accepted, and the "\/" escape reads back as "/".
  EXPECT_EQ(parseJson(" {\"a\":[1,2.5,\"\\/\"]}\r\n"), (Json{{"a", {1, 2.5, "/"}}}));
}

// Each text is parsed once and then read as four integer types. The fits lambda turns a decoding
// error into false.
TEST(JsonReader, IntegerBoundsTable) {
  struct Case {
    const char* text;
    bool fitsInt8;
    bool fitsUInt8;
    bool fitsInt64;
    bool fitsUInt64;
  };
  const std::vector<Case> cases = {
      {"0", true, true, true, true},
      {"-0.0", true, true, true, true},
      {"127", true, true, true, true},
      {"128", false, true, true, true},
      {"-128", true, false, true, false},
      {"-129", false, false, true, false},
      {"255.0", false, true, true, true},
      {"256", false, false, true, true},
      {"9223372036854775807", false, false, true, true},
      {"9223372036854775808", false, false, false, true},
      {"-9223372036854775808", false, false, true, false},
      {"18446744073709551615", false, false, false, true},
      {"18446744073709551616", false, false, false, false},  // parsed as a double
      {"1e19", false, false, false, true},
      {"1e20", false, false, false, false},
      {"0.5", false, false, false, false},
      {"true", false, false, false, false},
      {"\"1\"", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Json value = parseJson(c.text);
    auto fits = [&](auto reader) {
      try {
        reader(value);
        return true;
      } catch (const JsonDecodingError&) {
        return false;
      }
    };
    EXPECT_EQ(fits([](const Json& v) { return json::as<std::int8_t>(v); }), c.fitsInt8);
    EXPECT_EQ(fits([](const Json& v) { return json::as<std::uint8_t>(v); }), c.fitsUInt8);
    EXPECT_EQ(fits([](const Json& v) { return json::as<std::int64_t>(v); }), c.fitsInt64);
    EXPECT_EQ(fits([](const Json& v) { return json::as<std::uint64_t>(v); }), c.fitsUInt64);
  }
  // Both extremes must convert exactly, not just pass the range check.
  EXPECT_EQ(json::as<std::int64_t>(parseJson("-9223372036854775808")),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(json::as<std::uint64_t>(parseJson("18446744073709551615")),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(JsonReader, FloatingPointRange) {
  EXPECT_EQ(json::as<double>(parseJson("1e300")), 1e300);
  EXPECT_EQ(json::as<double>(parseJson("-7")), -7.0);
  EXPECT_EQ(json::as<float>(parseJson("0.5")), 0.5f);
  // uint64's maximum is within float's range and converts by rounding. 1e39 is beyond float's
  // largest finite value and is refused in both signs.
  EXPECT_EQ(json::as<float>(parseJson("18446744073709551615")), 18446744073709551615.0f);
  EXPECT_THROW(json::as<float>(parseJson("1e39")), JsonDecodingError);
  EXPECT_THROW(json::as<float>(parseJson("-1e39")), JsonDecodingError);
  // Infinity is refused even for double; the string "1" is refused as not a number.
  EXPECT_THROW(json::as<double>(Json(std::numeric_limits<double>::infinity())), JsonDecodingError);
  EXPECT_THROW(json::as<double>(Json("1")), JsonDecodingError);
}

TEST(JsonWriter, EscapesTable) {
  struct Case {
    Json value;
    const char* compact;
    const char* escapedSlashes;
  };
  const std::vector<Case> cases = {
      {Json("a/b"), R"("a/b")", R"("a\/b")"},
      {Json("\\/"), R"("\\/")", R"("\\\/")"},
      {Json("tab\there"), R"("tab\there")", R"("tab\there")"},
      {Json(std::string("nul\0", 4)), R"("nul\u0000")", R"("nul\u0000")"},
      {Json("\x1f"), R"("\u001f")", R"("\u001f")"},
      {Json("键/盘"), "\"键/盘\"", "\"键\\/盘\""},
      {Json{{"a/b", "c"}}, R"({"a/b":"c"})", R"({"a\/b":"c"})"},
      {Json(-3), "-3", "-3"},
      {Json(18446744073709551615ULL), "18446744073709551615", "18446744073709551615"},
      {Json(-2.0), "-2", "-2"},
      {Json(true), "true", "true"},
      {Json(nullptr), "null", "null"},
  };
  for (const auto& c : cases) {
    // Whole-valued -2.0 prints as "-2", and uint64's maximum prints exactly in both modes.
    EXPECT_EQ(writeJson(c.value), c.compact);
    EXPECT_EQ(writeJson(c.value, JsonStyle::compact, JsonSlashes::escaped), c.escapedSlashes);
  }
}
