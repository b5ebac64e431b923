// Lines an AI client sends to `orvane mcp`: splitting a line into JSON-RPC
// messages, request identifiers with their exact text and the answer lines
// that echo them, the early reply to a call without a tool name, the answer
// to initialize, and every tool's argument checks (over a route that answers
// at once, so the checks and the result building run without a keyboard).

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.hpp"
#include "MCP/DrainingTransport.hpp"
#include "MCP/MCPError.hpp"
#include "MCP/MCPMessageLine.hpp"
#include "MCP/MCPServer.hpp"
#include "MCP/MCPToolHandlers.hpp"

using namespace orvane;

namespace {

const ToolRoute& route() {
  static const ToolRoute instance{
      [](ControlMethod, const ControlParams&, std::stop_token) { return ControlResult{}; },
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return instance;
}

const MCPServer& server() {
  static const MCPServer instance(MCPServerIdentity{"orvane", "ORVANE", "0", ""},
                                  makeToolHandlers(route()), 1);
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = fuzz::text({data, size});
  (void)DrainingTransport::missingToolNameReply(line);
  const auto parsed = MCPMessageLine::parse(line);
  if (!parsed) return 0;
  for (const Json* message : parsed->messages()) {
    if (auto id = parsed->id(*message, "id")) {
      (void)id->key();
      (void)mcpResult(*id, Json::object());
    }
    const Json* method = messageMember(*message, "method");
    if (!method || !method->is_string()) continue;
    static const Json empty = Json::object();
    const Json* params = messageMember(*message, "params");
    const Json& given = params ? *params : empty;
    if (params) (void)parsed->id(*params, "requestId");
    try {
      if (*method == "initialize") (void)server().initializeResult(given);
      if (*method == "tools/call") (void)handleCallTool(given, route(), {});
    } catch (const MCPError&) {
    }
  }
  return 0;
}
