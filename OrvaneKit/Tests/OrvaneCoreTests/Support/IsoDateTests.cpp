/*
 * Checks that formatIsoDate and parseIsoDate map system_clock instants to and from one text form,
 * YYYY-MM-DDTHH:MM:SSZ in UTC. The Json coding of time points goes through the same text.
 * Formatting floors any fraction to the earlier whole second, so a round trip keeps only whole
 * seconds. Parsing accepts only that exact form within the clock's range and returns nullopt for
 * anything else. The Json tests also check that decoding errors carry the key path in their
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Support/Json.hpp"

#include "OrvaneCore/Support/IsoDate.hpp"

using namespace orvane;
using namespace std::chrono;

namespace {

// Builds an instant from whole seconds plus a nanosecond adjustment, which may be negative;
// duration_cast truncates toward zero should the clock tick be coarser than a nanosecond.
system_clock::time_point at(std::int64_t seconds, std::int64_t nanoseconds = 0) {
  return system_clock::time_point{duration_cast<system_clock::duration>(
      std::chrono::seconds{seconds} + std::chrono::nanoseconds{nanoseconds})};
}

// One table row: the instant as seconds and nanoseconds, and the text it must format to.
struct DateCase {
  std::int64_t seconds;
  std::int64_t nanoseconds;
  const char* text;
};

}  // namespace

TEST(IsoDate, FormatsAndParsesKnownInstants) {
  const std::vector<DateCase> cases = {
      {0, 0, "1970-01-01T00:00:00Z"},           {1767323045, 0, "2026-01-02T03:04:05Z"},
      {951825600, 0, "2000-02-29T12:00:00Z"},  // leap day of a 400-year
      {1709251199, 0, "2024-02-29T23:59:59Z"},  {-2203891200, 0, "1900-03-01T00:00:00Z"},
      {9223372036, 0, "2262-04-11T23:47:16Z"},   // last whole second the clock holds
      {-9223372036, 0, "1677-09-21T00:12:44Z"},  // first whole second the clock holds
  };
  // Each known instant must format to its text and parse back to the same instant, so both
  // directions are checked on the same row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatIsoDate(at(c.seconds)), c.text);
    EXPECT_EQ(parseIsoDate(c.text), at(c.seconds));
  }
}

TEST(IsoDate, FractionsAreCutTowardsTheEarlierSecond) {
  const std::vector<DateCase> cases = {
      {1, 999'999'999, "1970-01-01T00:00:01Z"}, {1767323045, 500'000'000, "2026-01-02T03:04:05Z"},
      {0, -1, "1969-12-31T23:59:59Z"},          {-1, -500'000'000, "1969-12-31T23:59:58Z"},
      {-86400, -1, "1969-12-30T23:59:59Z"},
  };
  // A worked case: at(-1, -500'000'000) is 1.5 s before the epoch, and flooring gives -2 s, so
  // 23:59:58 rather than the 23:59:59 that cutting toward zero would give.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatIsoDate(at(c.seconds, c.nanoseconds)), c.text);
  }
  // The clock's extremes are not whole seconds, so min floors to the second before the first whole
  // second the clock holds, and max floors to the last one; that is why 1677-09-21T00:12:43Z
  // formats here yet is rejected by the parser below.
  EXPECT_EQ(formatIsoDate(system_clock::time_point::min()), "1677-09-21T00:12:43Z");
  EXPECT_EQ(formatIsoDate(system_clock::time_point::max()), "2262-04-11T23:47:16Z");
}

TEST(IsoDate, RoundTripKeepsWholeSeconds) {
  for (std::int64_t seconds : {std::int64_t{-5'000'000'000}, std::int64_t{-1}, std::int64_t{59},
                               std::int64_t{4'102'444'800}, std::int64_t{7'000'000'000}}) {
    // The 123'456'789 ns fraction cannot survive, since the text has none, so the parsed value
    // must equal the instant floored to seconds, for negative seconds too.
    auto date = at(seconds, 123'456'789);
    auto back = parseIsoDate(formatIsoDate(date));
    ASSERT_TRUE(back.has_value()) << seconds;
    EXPECT_EQ(*back, floor<std::chrono::seconds>(date));
  }
}

TEST(IsoDate, RejectsEveryOtherText) {
  const std::vector<std::string> texts = {
      "",
      "2026-01-02T03:04:05",
      "2026-01-02T03:04:05.000Z",
      "2026-01-02T03:04:05.5Z",
      "2026-01-02T03:04:05+08:00",
      "2026-01-02T03:04:05+0000",
      "2026-01-02T03:04:05z",
      "2026-01-02t03:04:05Z",
      "2026-01-02 03:04:05Z",
      "20260102T030405Z",
      "2026-1-02T03:04:05Z",
      "2026-01-2T03:04:05Z",
      "2026-01-02T3:04:05Z",
      "+026-01-02T03:04:05Z",
      "-001-01-02T03:04:05Z",
      "2026-01-02T03:04:5Z",
      "2026-01-02T03:04:+5Z",
      " 2026-01-02T03:04:05Z",
      "2026-01-02T03:04:05Z ",
      "2026-01-02T03:04:05Z\n",
      "2026/01/02T03:04:05Z",
      "2026-00-02T03:04:05Z",
      "2026-13-02T03:04:05Z",
      "2026-01-00T03:04:05Z",
      "2026-01-32T03:04:05Z",
      "2026-04-31T03:04:05Z",
      "2023-02-29T03:04:05Z",
      "1900-02-29T03:04:05Z",  // not a leap year: divisible by 100
      "2100-02-29T03:04:05Z",
      "2026-01-02T24:00:00Z",
      "2026-01-02T03:60:05Z",
      "2026-01-02T03:04:60Z",  // no leap seconds
      "2026-01-02T03:04:0\0Z",
      "２026-01-02T03:04:05Z",
      "2262-04-11T23:47:17Z",  // beyond what the clock holds
      "1677-09-21T00:12:43Z",
      "9999-12-31T23:59:59Z",
      "0000-01-01T00:00:00Z",
  };
  // Any deviation from the one form yields nullopt rather than a nearest date: width, separators,
  // the case of T or Z, offsets, fractions, field ranges, impossible calendar days, or seconds
  // outside the clock.
  for (const auto& text : texts) {
    EXPECT_EQ(parseIsoDate(text), std::nullopt) << text;
  }
  // The view has length 21 and holds a NUL after an otherwise valid 20-character text, so the
  // parser must look at every byte given rather than stop at a terminator.
  EXPECT_EQ(parseIsoDate(std::string_view("2026-01-02T03:04:05Z\0", 21)), std::nullopt);
}

TEST(IsoDateJson, WritesAndReadsTheText) {
  auto date = at(1767323045);
  // The Json value of a time point is its formatted text, and decoding that text gives back the
  // same instant.
  EXPECT_EQ(dateToJson(date), Json("2026-01-02T03:04:05Z"));
  EXPECT_EQ(dateFromJson(Json("2026-01-02T03:04:05Z")), date);

  // at(0, -1) is one nanosecond before the epoch and is written as 23:59:59 of the day before.
  Json record = {{"createdAt", date}, {"when", at(0, -1)}};
  EXPECT_EQ(writeJson(record),
            R"({"createdAt":"2026-01-02T03:04:05Z","when":"1969-12-31T23:59:59Z"})");
  EXPECT_EQ(json::read<system_clock::time_point>(record, "createdAt"), date);
  EXPECT_EQ(record.at("createdAt").get<system_clock::time_point>(), date);
  EXPECT_EQ(json::readOptional<system_clock::time_point>(record, "missing"), std::nullopt);
  // Reading the written 'when' back gives at(-1), not at(0, -1), because the nanosecond was
  // floored away when the text was made.
  EXPECT_EQ(json::as<std::vector<system_clock::time_point>>(Json::array({record["when"]})),
            std::vector<system_clock::time_point>{at(-1)});
}

TEST(IsoDateJson, BadValuesThrowWithThePath) {
  struct Case {
    Json value;
    const char* message;
  };
  const std::vector<Case> cases = {
      {Json(1767323045), "$.createdAt: expected an ISO 8601 date string, found number"},
      {Json("2026-01-02T03:04:05.000Z"),
       "$.createdAt: not an ISO 8601 date of the form 2026-01-02T03:04:05Z"},
      {Json(nullptr), "$.createdAt: expected an ISO 8601 date string, found null"},
      {Json::object(), "$.createdAt: expected an ISO 8601 date string, found object"},
  };
  for (const auto& c : cases) {
    // Every bad value sits under createdAt, so each message starts with the path $.createdAt. A
    // non-string reports its Json type, and a string that fails to parse reports the one accepted
    // form.
    Json record = {{"createdAt", c.value}};
    try {
      json::read<system_clock::time_point>(record, "createdAt");
      // Reached only if read did not throw; the message names the case that slipped through.
      ADD_FAILURE() << c.message;
    } catch (const JsonDecodingError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // Converting without a key still throws the same error type.
  EXPECT_THROW(Json("yesterday").get<system_clock::time_point>(), JsonDecodingError);
  // readOptional spares only an absent key; a present key whose text does not parse still throws.
  EXPECT_THROW(json::readOptional<system_clock::time_point>(Json{{"d", "x"}}, "d"),
               JsonDecodingError);
}
