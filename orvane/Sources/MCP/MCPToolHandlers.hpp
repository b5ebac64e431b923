#pragma once

#include <exception>
#include <functional>
#include <stop_token>
#include <string>

#include "MCP/MCPServer.hpp"
#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A tool call that its route could not deliver, or that the control service
// refused: the text people read, and the failure that the JSON carries.
struct ToolRouteError : std::exception {
  ToolRouteError(std::string text, ControlFailure failure)
      : text(std::move(text)), failure(std::move(failure)) {}

  // The application was needed and is not reachable: code "appUnavailable".
  static ToolRouteError appUnavailable(const std::string& message);
  // Any other failure of the route: code "clientError".
  static ToolRouteError failed(const std::string& message);
  // The control service's own refusal, unchanged; the text lists its
  // candidate keyboards below its message, one "  id  name" line each.
  static ToolRouteError rejected(const ControlFailure& failure);

  std::string text;
  ControlFailure failure;

  const char* what() const noexcept override { return text.c_str(); }
};

// Where the keyboard tools send their requests, and how results read.
struct ToolRoute {
  // Sends one control request with the client kind "mcp" and returns its
  // result. Throws ToolRouteError; CancellationError when it gave up because
  // `stop` was requested.
  std::function<ControlResult(ControlMethod, const ControlParams&, std::stop_token stop)> perform;
  // The texts of a keyboards, status, effects and presets result, and of
  // every other result; absent ones read as the result's message, or "完成".
  std::function<std::string(const ControlResult&)> keyboardsText;
  std::function<std::string(const ControlResult&)> statusText;
  std::function<std::string(const ControlResult&)> effectsText;
  std::function<std::string(const ControlResult&)> presetsText;
  std::function<std::string(const ControlResult&)> messageText;
};

// The "result" of "tools/list": the nine tools in catalogue order, no cursor.
Json handleListTools();

// The "result" of "tools/call" with `params` {"name", "arguments"}. A name
// that is not a tool throws MCPError invalid params ("未知工具 " + name); bad
// arguments and failures of the route are error results; CancellationError
// passes through.
Json handleCallTool(const Json& params, const ToolRoute& route, std::stop_token stop);

// Both handlers for the server, over `route`.
MCPToolHandlers makeToolHandlers(ToolRoute route);

}  // namespace orvane
