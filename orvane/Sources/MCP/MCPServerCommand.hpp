#pragma once

#include "Commands/Options.hpp"
#include "Support/ToolContext.hpp"

namespace orvane {

// The one-line help of `orvane mcp`.
extern const char* const kMCPCommandAbstract;

// Runs `orvane mcp`: serves the Model Context Protocol on the context's
// input and output until the client closes it, resolving the route of each
// call with `connection` and the client kind "mcp". Returns the exit status.
int runMCPServer(const ToolContext& context, const ConnectionOptions& connection);

}  // namespace orvane
