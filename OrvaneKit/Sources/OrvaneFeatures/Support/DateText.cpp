/*
 * Formats dates in local time. Each date goes to time_t, is split into calendar fields by
 * localtime_r, and is printed with snprintf into fixed buffers.
 */
#include "OrvaneFeatures/Support/DateText.hpp"

#include <cstdio>
#include <ctime>

namespace orvane::DateText {
namespace {

std::tm local(Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm fields{};
  ::localtime_r(&seconds, &fields);
  return fields;
}

std::string formatted(Date date, const char* format) {
  const std::tm fields = local(date);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0. For example, tm_year 126 with tm_mon 0 prints as
  // 2026/1.
  std::snprintf(text, sizeof text, format, fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                fields.tm_hour, fields.tm_min);
  return text;
}

}  // namespace

std::string numericDateTime(Date date) { return formatted(date, "%d/%d/%d %02d:%02d"); }

std::string abbreviatedDateTime(Date date) { return formatted(date, "%d年%d月%d日 %02d:%02d"); }

std::string shortTime(Date date) {
  const std::tm fields = local(date);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", fields.tm_hour, fields.tm_min);
  return text;
}

std::string monthDay(Date date) {
  const std::tm fields = local(date);
  return std::to_string(fields.tm_mon + 1) + "月" + std::to_string(fields.tm_mday) + "日";
}

bool isSameDay(Date a, Date b) {
  const std::tm first = local(a);
  const std::tm second = local(b);
  // Local year plus day-of-year (0–365) identifies the calendar day, so two times on one local
  // date match regardless of hour.
  return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

}  // namespace orvane::DateText
