#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// How a recorded call reached the keyboard. Its text form is its case name; in
// JSON a route is that text.
enum class AutomationRoute {
  viaApp,  // the running application served it over its control socket
  direct,  // the tool drove the keyboard itself
};

// "viaApp" or "direct".
std::string_view toString(AutomationRoute route);
// Exact, case-sensitive inverse of toString.
std::optional<AutomationRoute> automationRouteFromString(std::string_view text);

void to_json(Json& json, AutomationRoute value);
void from_json(const Json& json, AutomationRoute& value);

namespace json {
template <>
struct Reader<AutomationRoute> {
  static AutomationRoute read(const Json& value, std::string_view path);
};
}  // namespace json

}  // namespace orvane

template <>
struct std::hash<orvane::AutomationRoute> {
  std::size_t operator()(orvane::AutomationRoute route) const noexcept {
    return std::hash<int>{}(static_cast<int>(route));
  }
};
