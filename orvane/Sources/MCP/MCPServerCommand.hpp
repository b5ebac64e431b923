#pragma once

#include "Commands/Options.hpp"
#include "Support/ToolContext.hpp"

namespace orvane {

// The one-line help of `orvane mcp`, and the longer help below its options.
extern const char* const kMCPCommandAbstract;
extern const char* const kMCPCommandDiscussion;

// Runs `orvane mcp`: serves the Model Context Protocol on standard input and
// output (descriptors 0 and 1) until the client closes its input and the
// answers still outstanding are written (at most 25 seconds more), resolving
// the route of each call with `connection` and the client kind "mcp".
// Returns the exit status: 0, or 1 when the server cannot start.
int runMCPServer(const ToolContext& context, const ConnectionOptions& connection);

}  // namespace orvane
