#pragma once

#include <string_view>

namespace orvane {

// The state of the permission that key capture needs.
enum class InputMonitoringStatus { granted, denied, undetermined };

// The case name: "granted", "denied" or "undetermined".
std::string_view toString(InputMonitoringStatus status);

}  // namespace orvane
