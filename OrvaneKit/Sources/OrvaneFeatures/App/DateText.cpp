/*
 * Splits each date into local calendar fields with localtime_r and formats them. Each call
 * converts its argument afresh, so every call uses the time zone in effect at that moment.
 */
#include "OrvaneFeatures/App/DateText.hpp"

#include <cstdio>
#include <ctime>

namespace orvane::DateText {
namespace {

std::tm local(Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

std::string shortTime(Date date) {
  const std::tm parts = local(date);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
  return text;
}

std::string monthDay(Date date) {
  const std::tm parts = local(date);
  // tm_mon counts from zero, so January prints as 1.
  return std::to_string(parts.tm_mon + 1) + "月" + std::to_string(parts.tm_mday) + "日";
}

std::string abbreviatedDate(Date date) {
  const std::tm parts = local(date);
  // tm_year counts from 1900, so a stored 126 prints as 2026.
  return std::to_string(parts.tm_year + 1900) + "年" + monthDay(date);
}

bool isSameDay(Date a, Date b) {
  const std::tm first = local(a);
  const std::tm second = local(b);
  // Both the year and the day of the year are compared, because tm_yday alone repeats every year.
  return first.tm_year == second.tm_year && first.tm_yday == second.tm_yday;
}

}  // namespace orvane::DateText
