/*
 * Supplies the live route dependencies and decides which route a command takes. live() binds
 * connect to a new ControlClient, localControl to the process-wide LocalControlCache, launchApp to
 * AppLauncher with the tool's executable, and waitForApp to AppLauncher::waitForApp retrying that
 * same connect. resolveCommandRoute reaches the outside only through these dependencies, so other
 * implementations can be swapped in.
 */
#include "Route/RouteResolver.hpp"

#include "Output/CLIError.hpp"
#include "Route/AppLauncher.hpp"

namespace orvane {

RouteDependencies RouteDependencies::live(const ToolContext& context) {
  RouteDependencies dependencies;
  dependencies.connect = [](const std::string& path, ControlClient::Timeout timeout,
                            const std::optional<std::string>& client) {
    return std::make_unique<ControlClient>(path, timeout, client);
  };
  dependencies.localControl = [](const SharedLocations& locations) {
    return LocalControlCache::process().shared(locations);
  };
  dependencies.launchApp = [executable = context.executable] { AppLauncher::launch(executable); };
  dependencies.waitForApp = [connect = dependencies.connect](
                                const std::string& path, ControlClient::Timeout timeout,
                                const std::optional<std::string>& client) {
    // The inner lambda captures path, timeout and client by reference. This holds because
    // waitForApp makes all its tries before this call returns.
    return AppLauncher::waitForApp([&] { return connect(path, timeout, client); });
  };
  return dependencies;
}

CommandRoute resolveCommandRoute(const ConnectionOptions& connection,
                                 const std::optional<std::string>& client,
                                 ControlClient::Timeout timeout,
                                 const EnvironmentVariables& environment,
                                 const RouteDependencies& dependencies) {
  const SharedLocations locations(environment, connection.socket);
  if (connection.direct) return CommandRoute{dependencies.localControl(locations), client};

  if (locations.explicitSocket) {
    const std::string& path = *locations.explicitSocket;
    try {
      return CommandRoute{dependencies.connect(path, timeout, client), client};
    } catch (const ControlClientError& error) {
      // An explicit socket that is not listening becomes appUnavailable naming the path. An
      // explicit socket never falls back to launching or the direct route.
      if (error.is<ControlClientError::Unavailable>()) {
        throw CLIError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：" + path + "）");
      }
      throw CLIError::fromClientError(error);
    }
  }

  if (auto path = locations.socketPath()) {
    try {
      return CommandRoute{dependencies.connect(*path, timeout, client), client};
    } catch (const ControlClientError& error) {
      // Only Unavailable falls through to launching or the direct route; any other client error
      // ends the command.
      if (!error.is<ControlClientError::Unavailable>()) throw CLIError::fromClientError(error);
    }
    if (connection.viaApp) {
      if (locations.isSimulating()) throw CLIError::failed("模拟模式下不启动 ORVANE Ruzezuv");
      dependencies.launchApp();
      return CommandRoute{dependencies.waitForApp(*path, timeout, client), client};
    }
  }

  // Reaching this point with --via-app means there was no default socket path to start the
  // application for.
  if (connection.viaApp || connection.noLaunch) {
    throw CLIError::appUnavailable("ORVANE Ruzezuv 没有运行");
  }
  return CommandRoute{dependencies.localControl(locations), client};
}

}  // namespace orvane
