/*
 * Formats instants as local-time date strings. Both public functions share one formatter that
 * converts through localtime_r and fills a printf pattern in year, month, day, hour, minute order.
 */
#include "OrvaneFeatures/Configuration/DateText.hpp"

#include <cstdio>
#include <ctime>

namespace orvane::DateText {
namespace {

std::tm local(std::chrono::sys_seconds date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm fields{};
  ::localtime_r(&seconds, &fields);
  return fields;
}

std::string formatted(std::chrono::sys_seconds date, const char* format) {
  const std::tm fields = local(date);
  char text[64];
  // std::tm counts years from 1900 and months from 0, so tm_year 126 and tm_mon 0 print as 2026
  // and 1.
  std::snprintf(text, sizeof text, format, fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min);
  return text;
}

}  // namespace

std::string numericDateTime(std::chrono::sys_seconds date) {
  return formatted(date, "%d/%d/%d %02d:%02d");
}

std::string abbreviatedDateTime(std::chrono::sys_seconds date) {
  return formatted(date, "%d年%d月%d日 %02d:%02d");
}

}  // namespace orvane::DateText
