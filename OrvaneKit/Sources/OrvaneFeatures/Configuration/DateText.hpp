#pragma once

#include <chrono>
#include <string>

namespace orvane {

// Dates as the configuration editor shows them, in the user's local time zone
// and the application's (Chinese) conventions.
namespace DateText {

// The numeric date and the short time: "2026/1/2 03:04".
std::string numericDateTime(std::chrono::sys_seconds date);
// The abbreviated date and the short time: "2026年1月2日 03:04".
std::string abbreviatedDateTime(std::chrono::sys_seconds date);

}  // namespace DateText

}  // namespace orvane
