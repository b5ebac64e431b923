#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "Commands/Options.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "Route/CommandRoute.hpp"
#include "Route/RouteResolver.hpp"
#include "Support/ToolContext.hpp"

namespace CLI {
class App;
}

namespace orvane {

// What a command runs with.
struct CommandEnvironment {
  const ToolContext& context;
  const RouteDependencies& dependencies;
};

// One subcommand of the tool: it registers its options on its parser entry,
// checks them after parsing and runs. A run that fails has already printed
// its error and throws CLI::RuntimeError with the exit status.
class ToolCommand {
 public:
  virtual ~ToolCommand() = default;
  virtual CLI::App& add(CLI::App& parent) = 0;
  // Throws CLI::ValidationError.
  virtual void validate() const {}
  virtual void run(const CommandEnvironment& environment) = 0;
};

// Every subcommand but watch waits this long for each answer.
inline constexpr std::chrono::seconds kRequestTimeout{20};

// Resolves the route with the client kind "cli" and the request time-out.
CommandRoute resolveRoute(const CommandEnvironment& environment,
                          const ConnectionOptions& connection,
                          ControlClient::Timeout timeout = kRequestTimeout);

// The runner of the one-request commands: resolves the route, runs
// `request` over it and prints the result (pretty JSON with `json`, else
// `text` of it) and a line break. On a CLIError it prints the error and
// throws CLI::RuntimeError with its exit status; other errors pass.
void runCommand(const CommandEnvironment& environment, const ConnectionOptions& connection,
                bool json, const std::function<std::string(const ControlResult&)>& text,
                const std::function<ControlResult(const CommandRoute&)>& request);

}  // namespace orvane
