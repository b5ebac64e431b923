#pragma once

#include <chrono>
#include <string>

namespace orvane {

// The short date and time texts of the screens, in the user's time zone and
// in the Chinese forms the application speaks ("09:05", "12月13日",
// "2026年1月2日"). Pure apart from the time zone, which the C library takes
// from the environment.
namespace DateText {

using Date = std::chrono::system_clock::time_point;

// Hours and minutes, "09:05".
std::string shortTime(Date date);
// The abbreviated month and the day, without a year: "12月13日".
std::string monthDay(Date date);
// Year, month and day: "2026年1月2日".
std::string abbreviatedDate(Date date);
// Whether both dates fall on one calendar day of the user's time zone.
bool isSameDay(Date a, Date b);

}  // namespace DateText

}  // namespace orvane
