#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane {

// An AI client whose configuration can name the tool's MCP server. The text
// form is the case name.
enum class MCPClient {
  claudeDesktop,  // the Claude Desktop application
  claudeCode,     // Claude Code
};

inline constexpr std::array<MCPClient, 2> kAllMCPClients{MCPClient::claudeDesktop,
                                                         MCPClient::claudeCode};

// "claudeDesktop" or "claudeCode".
std::string_view toString(MCPClient client);
// Exact, case-sensitive inverse of toString.
std::optional<MCPClient> mcpClientFromString(std::string_view text);

}  // namespace orvane

template <>
struct std::hash<orvane::MCPClient> {
  std::size_t operator()(orvane::MCPClient client) const noexcept {
    return std::hash<int>{}(static_cast<int>(client));
  }
};
