#pragma once

// Dates as the system writes them in files, control lines and journal records:
// ISO 8601 internet date-time in UTC with whole seconds and the designator Z,
// "2026-01-02T03:04:05Z". That is the only form the system writes and the only
// one it reads back: no fraction, no numeric offset, no lower-case "t"/"z".
//
// Records code their dates through the JSON helpers below or simply through
// json::read<std::chrono::system_clock::time_point>(object, "createdAt") and
// `Json json = date`, which this header enables.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Formats `date` in UTC, cut to the whole second towards the earlier one (also
// before 1970: 1969-12-31T23:59:59.5 writes as 1969-12-31T23:59:59Z).
std::string formatIsoDate(std::chrono::system_clock::time_point date);

// Reads exactly "YYYY-MM-DDTHH:MM:SSZ": 20 characters, ASCII digits of the
// exact widths, month 1-12, a day that exists in that month (leap years
// included), hour 0-23, minute and second 0-59. Anything else, and an instant
// that std::chrono::system_clock::time_point cannot hold (it spans roughly
// 1677-2262), is absent.
std::optional<std::chrono::system_clock::time_point> parseIsoDate(std::string_view text);

// The JSON string of `date` (formatIsoDate).
Json dateToJson(std::chrono::system_clock::time_point date);

// Reads a JSON string in the form of parseIsoDate. Throws JsonDecodingError
// naming `path` for another JSON type or another text.
std::chrono::system_clock::time_point dateFromJson(const Json& value, std::string_view path = "$");

namespace json {
template <>
struct Reader<std::chrono::system_clock::time_point> {
  static std::chrono::system_clock::time_point read(const Json& value, std::string_view path) {
    return dateFromJson(value, path);
  }
};
}  // namespace json

}  // namespace orvane

// Lets a record write `Json{{"createdAt", date}}` and nlohmann's get<>() read a
// date, both in the one ISO 8601 form.
template <>
struct nlohmann::adl_serializer<std::chrono::system_clock::time_point> {
  static void to_json(orvane::Json& json, std::chrono::system_clock::time_point date);
  static void from_json(const orvane::Json& json, std::chrono::system_clock::time_point& date);
};
