#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Commands/Options.hpp"
#include "Direct/LocalControl.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "Route/CommandRoute.hpp"
#include "Support/ToolContext.hpp"

namespace orvane {

// What route resolution reaches outside itself; live() is the real thing,
// tests put in their own.
struct RouteDependencies {
  // Connects a client to a socket path; throws ControlClientError.
  std::function<std::unique_ptr<ControlClient>(const std::string& path, ControlClient::Timeout,
                                               const std::optional<std::string>& client)>
      connect;
  // The direct route's stack for the locations; throws CLIError.
  std::function<std::shared_ptr<LocalControl>(const SharedLocations&)> localControl;
  // Starts the application; throws CLIError.
  std::function<void()> launchApp;
  // Connects to the socket of an application just started, retrying;
  // throws CLIError.
  std::function<std::unique_ptr<ControlClient>(const std::string& path, ControlClient::Timeout,
                                               const std::optional<std::string>& client)>
      waitForApp;

  static RouteDependencies live(const ToolContext& context);
};

// Decides how one command reaches the keyboard: --direct first; an explicit
// socket (option or ORVANE_CONTROL_SOCKET) and nothing else; the default
// socket of a running application; with --via-app the application started
// first (never in simulation); else the direct route, unless --via-app or
// --no-launch forbid it. Throws CLIError.
CommandRoute resolveCommandRoute(const ConnectionOptions& connection,
                                 const std::optional<std::string>& client,
                                 ControlClient::Timeout timeout,
                                 const EnvironmentVariables& environment,
                                 const RouteDependencies& dependencies);

}  // namespace orvane
