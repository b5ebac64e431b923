#include <gtest/gtest.h>

#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

TEST(JsonWriter, FormsByteForByte) {
  Json value = {{"b", {1, 2}}, {"a", "x/y"}, {"c", Json::object()}, {"d", Json::array()}};
  EXPECT_EQ(writeJson(value), R"({"a":"x/y","b":[1,2],"c":{},"d":[]})");
  EXPECT_EQ(writeJson(value, JsonStyle::compact, JsonSlashes::escaped),
            R"({"a":"x\/y","b":[1,2],"c":{},"d":[]})");
  EXPECT_EQ(writeJson(value, JsonStyle::pretty),
            "{\n  \"a\" : \"x/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
  EXPECT_EQ(writeJson(value, JsonStyle::pretty, JsonSlashes::escaped),
            "{\n  \"a\" : \"x\\/y\",\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {},\n  \"d\" : []\n}");
}

TEST(JsonWriter, ScalarsAndText) {
  EXPECT_EQ(writeJson(Json(1.0)), "1");
  EXPECT_EQ(writeJson(Json(0.5)), "0.5");
  EXPECT_EQ(writeJson(Json("键盘\n\"")), "\"键盘\\n\\\"\"");
  EXPECT_EQ(writeJson(Json(std::string("\xff"))), "\"\xEF\xBF\xBD\"");
}

TEST(JsonReader, ChecksTypeAndRange) {
  Json object = parseJson(R"({"small":255,"big":256,"neg":-1,"f":2.0,"half":2.5,"s":"t","n":null})");
  EXPECT_EQ(json::read<std::uint8_t>(object, "small"), 255);
  EXPECT_THROW(json::read<std::uint8_t>(object, "big"), JsonDecodingError);
  EXPECT_THROW(json::read<std::uint32_t>(object, "neg"), JsonDecodingError);
  EXPECT_EQ(json::read<int>(object, "neg"), -1);
  EXPECT_EQ(json::read<int>(object, "f"), 2);
  EXPECT_THROW(json::read<int>(object, "half"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(object, "s"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(object, "missing"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(object, "n"), JsonDecodingError);
  EXPECT_EQ(json::readOptional<int>(object, "n"), std::nullopt);
  EXPECT_EQ(json::readOptional<int>(object, "missing"), std::nullopt);
  EXPECT_THROW(json::readOptional<int>(object, "s"), JsonDecodingError);
  EXPECT_THROW(json::read<bool>(object, "small"), JsonDecodingError);
  EXPECT_THROW(json::read<int>(Json::array(), "x"), JsonDecodingError);
}

TEST(JsonReader, ErrorNamesThePath) {
  try {
    json::read<std::vector<std::uint8_t>>(parseJson(R"({"v":[1,300]})"), "v");
    FAIL();
  } catch (const JsonDecodingError& error) {
    EXPECT_STREQ(error.what(), "$.v[1]: number 300 is out of range");
  }
}

TEST(JsonParser, RejectsBadTextAndDeepNesting) {
  EXPECT_THROW(parseJson("{"), JsonDecodingError);
  EXPECT_THROW(parseJson("{} x"), JsonDecodingError);
  EXPECT_THROW(parseJson("// c\n{}"), JsonDecodingError);
  EXPECT_THROW(parseJson(std::string(100000, '[') + std::string(100000, ']')), JsonDecodingError);
  EXPECT_NO_THROW(parseJson(std::string(100, '[') + std::string(100, ']')));
}
