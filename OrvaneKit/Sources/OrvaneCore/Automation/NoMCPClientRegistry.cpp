/*
 * Defines the registry's only failing operation, which ignores the launch and throws
 * managedByClient naming the client.
 */
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"

#include "OrvaneCore/Automation/AutomationSetupError.hpp"

namespace orvane {

void NoMCPClientRegistry::registerServer(MCPClient client, const MCPServerLaunch&) {
  throw AutomationSetupError::managedByClient(client);
}

}  // namespace orvane
