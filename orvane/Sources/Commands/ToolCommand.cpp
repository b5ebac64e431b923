/*
 * Holds the steps every one-request subcommand shares: resolving the route as the cli client with
 * a time-out, sending one request over it, and printing either its result or its error.
 */
#include "Commands/ToolCommand.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "Output/CommandOutput.hpp"

namespace orvane {

CommandRoute resolveRoute(const CommandEnvironment& environment,
                          const ConnectionOptions& connection, ControlClient::Timeout timeout) {
  // The time-out is passed through unchanged; watch passes std::nullopt to wait without one.
  return resolveCommandRoute(connection, std::string(ControlClientKind::cli), timeout,
                             environment.context.environment, environment.dependencies);
}

void runCommand(const CommandEnvironment& environment, const ConnectionOptions& connection,
                bool json, const std::function<std::string(const ControlResult&)>& text,
                const std::function<ControlResult(const CommandRoute&)>& request) {
  const ToolContext& context = environment.context;
  try {
    // Resolving the route sits inside the try, so its errors are printed the same way as errors
    // from the request.
    const CommandRoute route = resolveRoute(environment, connection);
    const ControlResult result = request(route);
    const std::string output = json ? encodeResultJSON(result, JsonStyle::pretty) : text(result);
    context.output << output + "\n" << std::flush;
  } catch (const CLIError& error) {
    // The error is printed with the same JSON choice the result would have used.
    printError(error, json, false, context.output, context.error);
    throw CLI::RuntimeError(error.exitCode());
  }
}

}  // namespace orvane
