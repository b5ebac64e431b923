#pragma once

#include <string>
#include <vector>

#include "Route/RouteResolver.hpp"
#include "Support/ToolContext.hpp"

namespace orvane {

// The root command "orvane": parses `arguments` (without the program name),
// runs the chosen subcommand and returns the process's exit status: 0 on
// success or after help and the version text, 2 after an argument error
// (its message and the command's usage on the error stream), and the
// command's own status (1, 3 or 4) after a failure it has printed.
int runOrvane(const std::vector<std::string>& arguments, const ToolContext& context,
              const RouteDependencies& dependencies);

// As above with the real routes; the direct route's stacks are released
// before it returns.
int runOrvane(const std::vector<std::string>& arguments, const ToolContext& context);

}  // namespace orvane
