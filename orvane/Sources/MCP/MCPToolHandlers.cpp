/*
 * Serves the MCP methods tools/list and tools/call over a ToolRoute supplied by the caller.
 * tools/call resolves the tool by name and checks its arguments through MCPTool::controlParams,
 * then sends the request through route.perform. It renders the result with one of the route's text
 * formatters. Argument errors and route errors become error results built by ToolOutput. An
 * unknown tool name, or arguments that are not an object, become protocol errors (MCPError); any
 * other exception propagates.
 */
#include "MCP/MCPToolHandlers.hpp"

#include <utility>

#include "MCP/MCPError.hpp"
#include "MCP/MCPTool.hpp"
#include "MCP/ToolOutput.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

std::string plainMessage(const ControlResult& result) { return result.message.value_or("完成"); }

// get_battery and every write tool fall to messageText. An empty std::function, not just a null
// pointer, falls back to the result's message or "完成".
std::string displayText(MCPTool tool, const ControlResult& result, const ToolRoute& route) {
  const std::function<std::string(const ControlResult&)>* form = nullptr;
  switch (tool.kind()) {
    case MCPTool::Kind::listKeyboards:
      form = &route.keyboardsText;
      break;
    case MCPTool::Kind::getStatus:
      form = &route.statusText;
      break;
    case MCPTool::Kind::listLightingEffects:
      form = &route.effectsText;
      break;
    case MCPTool::Kind::listPresets:
      form = &route.presetsText;
      break;
    default:
      form = &route.messageText;
      break;
  }
  return form && *form ? (*form)(result) : plainMessage(result);
}

}  // namespace

ToolRouteError ToolRouteError::appUnavailable(const std::string& message) {
  return ToolRouteError(message, ControlFailure("appUnavailable", message));
}

ToolRouteError ToolRouteError::failed(const std::string& message) {
  return ToolRouteError(message, ControlFailure("clientError", message));
}

// Builds the same text as CLIError::describe for a rejection, but keeps the failure itself
// unchanged for the JSON.
ToolRouteError ToolRouteError::rejected(const ControlFailure& failure) {
  std::string text = failure.message;
  if (failure.candidates) {
    for (const ControlKeyboard& keyboard : *failure.candidates) {
      text += "\n  " + keyboard.id + "  " + keyboard.name;
    }
  }
  return ToolRouteError(std::move(text), failure);
}

Json handleListTools() {
  Json tools = Json::array();
  for (const MCPTool tool : MCPTool::all()) tools.push_back(tool.listing());
  return Json{{"tools", std::move(tools)}};
}

Json handleCallTool(const Json& params, const ToolRoute& route, std::stop_token stop) {
  const auto name = params.is_object() ? params.find("name") : params.end();
  const std::string toolName =
      name != params.end() && name->is_string() ? name->get<std::string>() : std::string();
  const std::optional<MCPTool> tool = MCPTool::named(toolName);
  if (!tool) throw MCPError(MCPError::invalidParams, "未知工具 " + toolName);

  const auto arguments = params.find("arguments");
  const Json* given = arguments != params.end() ? &*arguments : nullptr;
  // Null or absent arguments mean "none". Any other non-object is a protocol error, not a tool
  // error result.
  if (given && !given->is_null() && !given->is_object()) {
    throw MCPError(MCPError::invalidParams, "tools/call arguments must be an object");
  }

  ControlParams controlParams;
  try {
    controlParams = tool->controlParams(given);
  } catch (const ToolInputError& error) {
    // Input problems are reported inside a normal result with code "invalidArgument", so the
    // client sees isError rather than a JSON-RPC error.
    return ToolOutput::build(error.message, ControlFailure("invalidArgument", error.message), true);
  }

  try {
    // Only ToolRouteError is caught; CancellationError and any other exception leave this
    // function.
    const ControlResult result = route.perform(tool->method(), controlParams, std::move(stop));
    return ToolOutput::build(displayText(*tool, result, route), result, false);
  } catch (const ToolRouteError& error) {
    return ToolOutput::build(error.text, error.failure, true);
  }
}

MCPToolHandlers makeToolHandlers(ToolRoute route) {
  // Held in a shared_ptr so that every copy of the call handler shares one route and keeps it
  // alive.
  auto shared = std::make_shared<const ToolRoute>(std::move(route));
  return MCPToolHandlers{
      [](const Json&) { return handleListTools(); },
      [shared](const Json& params, std::stop_token stop) {
        return handleCallTool(params, *shared, std::move(stop));
      },
  };
}

}  // namespace orvane
