/*
 * Builds JSON-RPC error values: the code picks a standard text, the optional detail is appended to
 * it and also returned under "data".
 */
#include "MCP/MCPError.hpp"

#include <utility>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

std::string standardText(int code) {
  switch (code) {
    case MCPError::parseError:
      return "Parse error";
    case MCPError::invalidRequest:
      return "Invalid Request";
    case MCPError::methodNotFound:
      return "Method not found";
    case MCPError::invalidParams:
      return "Invalid params";
    case MCPError::internalError:
      return "Internal error";
    default:
      // Any other code, such as a server-defined one, gets "Server error".
      return "Server error";
  }
}

}  // namespace

MCPError::MCPError(int code, std::optional<std::string> detail)
    : code(code), detail(std::move(detail)), message(standardText(code)) {
  // Example: (-32602, "x") yields "Invalid params: x", and errorObject adds "data" {"detail":
  // "x"}.
  if (this->detail) message += ": " + *this->detail;
}

Json MCPError::errorObject() const {
  Json error = {{"code", code}, {"message", message}};
  if (detail) error["data"] = {{"detail", *detail}};
  return error;
}

}  // namespace orvane
