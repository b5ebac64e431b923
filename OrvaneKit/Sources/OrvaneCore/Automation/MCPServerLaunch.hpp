#pragma once

#include <string>
#include <vector>

namespace orvane {

// How an AI client starts the tool's MCP server: the tool's path and its
// arguments (the automation entries always pass the one argument "mcp").
struct MCPServerLaunch {
  std::string command;
  std::vector<std::string> arguments;

  friend bool operator==(const MCPServerLaunch&, const MCPServerLaunch&) = default;
};

}  // namespace orvane
