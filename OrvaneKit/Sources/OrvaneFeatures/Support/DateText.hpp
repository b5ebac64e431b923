#pragma once

#include <chrono>
#include <string>

namespace orvane {

// Dates as the screens show them, in the user's local time zone (which the
// C library takes from the environment) and the application's (Chinese)
// conventions.
namespace DateText {

using Date = std::chrono::system_clock::time_point;

// The numeric date and the short time: "2026/1/2 03:04".
std::string numericDateTime(Date date);
// The abbreviated date and the short time: "2026年1月2日 03:04".
std::string abbreviatedDateTime(Date date);
// Hours and minutes: "09:05".
std::string shortTime(Date date);
// The abbreviated month and the day, without a year: "12月13日".
std::string monthDay(Date date);
// Whether both dates fall on one calendar day.
bool isSameDay(Date a, Date b);

}  // namespace DateText

}  // namespace orvane
