#pragma once

#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Automation/MCPClientRegistration.hpp"
#include "OrvaneCore/Automation/MCPServerLaunch.hpp"

namespace orvane {

// The tool's MCP server in the AI clients' configurations. Thread-safe.
class MCPClientRegistryPort {
 public:
  virtual ~MCPClientRegistryPort() = default;

  // Never fails: a problem is answered as `unreadable` with its reason.
  virtual MCPClientRegistration status(MCPClient client) = 0;
  // Makes the client's configuration run `launch` for the tool's server; may
  // fail (AutomationSetupError among others).
  virtual void registerServer(MCPClient client, const MCPServerLaunch& launch) = 0;
};

}  // namespace orvane
