/*
 * Converts AutomationRoute to and from its case-name text and to and from JSON; reading JSON fails
 * at its path on unknown text, and from_json reads from the root "$".
 */
#include "OrvaneCore/Automation/AutomationRoute.hpp"

#include <string>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

std::string_view toString(AutomationRoute route) {
  switch (route) {
    case AutomationRoute::viaApp:
      return "viaApp";
    case AutomationRoute::direct:
      return "direct";
  }
  // Reached only for an out-of-range value cast into the enumeration; that value reads as viaApp.
  return "viaApp";
}

std::optional<AutomationRoute> automationRouteFromString(std::string_view text) {
  // Each case is compared in turn with its toString text, so the match is exact and
  // case-sensitive: "Direct" gives nullopt.
  for (AutomationRoute route : {AutomationRoute::viaApp, AutomationRoute::direct}) {
    if (toString(route) == text) return route;
  }
  return std::nullopt;
}

void to_json(Json& json, AutomationRoute value) { json = std::string(toString(value)); }

void from_json(const Json& json, AutomationRoute& value) {
  value = json::Reader<AutomationRoute>::read(json, "$");
}

AutomationRoute json::Reader<AutomationRoute>::read(const Json& value, std::string_view path) {
  const auto text = json::as<std::string>(value, path);
  auto route = automationRouteFromString(text);
  if (!route) json::detail::fail(path, "unknown automation route \"" + text + "\"");
  return *route;
}

}  // namespace orvane
