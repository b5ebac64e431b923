/*
 * Maps MCPClient to its case name and back; parsing compares each entry of kAllMCPClients with
 * toString.
 */
#include "OrvaneCore/Automation/MCPClient.hpp"

namespace orvane {

std::string_view toString(MCPClient client) {
  switch (client) {
    case MCPClient::claudeDesktop:
      return "claudeDesktop";
    case MCPClient::claudeCode:
      return "claudeCode";
  }
  // Only a value outside both enumerators gets here.
  return "claudeDesktop";
}

std::optional<MCPClient> mcpClientFromString(std::string_view text) {
  for (MCPClient client : kAllMCPClients) {
    if (toString(client) == text) return client;
  }
  return std::nullopt;
}

}  // namespace orvane
