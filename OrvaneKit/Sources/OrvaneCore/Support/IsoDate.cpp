/*
 * Writes and reads the single UTC form YYYY-MM-DDTHH:MM:SSZ and bridges it to JSON. formatIsoDate
 * floors to the second and the day and prints the fields. parseIsoDate checks the fixed
 * punctuation, reads each field strictly, and checks the calendar date and the clock's range. The
 * JSON helpers and the nlohmann serializer both go through these two functions.
 */
#include "OrvaneCore/Support/IsoDate.hpp"

#include <cstdint>
#include <cstdio>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

using std::chrono::system_clock;

// Reads `width` ASCII digits at `offset`; no sign, no blanks.
std::optional<int> digits(std::string_view text, std::size_t offset, std::size_t width) {
  // The width is both the minimum and the maximum digit count, and the default syntax allows no
  // sign, so a field such as "-1" or " 5" is refused.
  return parseInteger<int>(text.substr(offset, width), {.minDigits = width, .maxDigits = width});
}

}  // namespace

std::string formatIsoDate(system_clock::time_point date) {
  // Flooring rather than truncating keeps instants before 1970 on the earlier second and day, so
  // seconds - day is never negative.
  auto seconds = std::chrono::floor<std::chrono::seconds>(date);
  auto day = std::chrono::floor<std::chrono::days>(seconds);
  std::chrono::year_month_day ymd{day};
  std::chrono::hh_mm_ss time{seconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<system_clock::time_point> parseIsoDate(std::string_view text) {
  // 0123456789...
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  auto year = digits(text, 0, 4);
  auto month = digits(text, 5, 2);
  auto day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2);
  auto minute = digits(text, 14, 2);
  auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Only upper bounds are needed because unsigned digits cannot be negative; a leap second of 60
  // is refused.
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year{*year},
                                  std::chrono::month{static_cast<unsigned>(*month)},
                                  std::chrono::day{static_cast<unsigned>(*day)}};
  // ok() refuses month 13, day 00 and a day past the month's end, such as 2023-02-29 but not
  // 2024-02-29.
  if (!ymd.ok()) return std::nullopt;

  // Whole seconds since 1970 always fit 64 bits for four-digit years; the
  // clock's own duration (nanoseconds) does not, so check before converting.
  std::chrono::seconds sinceEpoch = std::chrono::sys_days{ymd}.time_since_epoch() +
                                    std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
                                    std::chrono::seconds{*second};
  constexpr auto kEarliest =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::min());
  constexpr auto kLatest =
      std::chrono::duration_cast<std::chrono::seconds>(system_clock::duration::max());
  // A valid date such as 2300-01-01T00:00:00Z can lie beyond kLatest; it becomes absent instead of
  // overflowing.
  if (sinceEpoch < kEarliest || sinceEpoch > kLatest) return std::nullopt;
  return system_clock::time_point{std::chrono::duration_cast<system_clock::duration>(sinceEpoch)};
}

Json dateToJson(system_clock::time_point date) { return Json(formatIsoDate(date)); }

system_clock::time_point dateFromJson(const Json& value, std::string_view path) {
  if (!value.is_string()) {
    json::detail::fail(path,
                       "expected an ISO 8601 date string, found " + json::detail::typeName(value));
  }
  const auto& text = value.get_ref<const std::string&>();
  auto date = parseIsoDate(text);
  // fail prefixes the path from the document root, so a bad date nested in a record names its full
  // member path.
  if (!date) json::detail::fail(path, "not an ISO 8601 date of the form 2026-01-02T03:04:05Z");
  return *date;
}

}  // namespace orvane

void nlohmann::adl_serializer<std::chrono::system_clock::time_point>::to_json(
    orvane::Json& json, std::chrono::system_clock::time_point date) {
  json = orvane::dateToJson(date);
}

void nlohmann::adl_serializer<std::chrono::system_clock::time_point>::from_json(
    const orvane::Json& json, std::chrono::system_clock::time_point& date) {
  // The default path "$" is extended by any enclosing path that NestedPath recorded on this
  // thread.
  date = orvane::dateFromJson(json);
}
