#pragma once

#include <exception>
#include <optional>
#include <string>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A JSON-RPC error that a request is answered with. Handlers throw it; the
// server writes {"code", "message"} and, when there is a detail, "data"
// {"detail"}. The message is the code's standard text, followed by ": " and
// the detail when there is one ("Invalid params: 未知工具 x").
struct MCPError : std::exception {
  static constexpr int parseError = -32700;
  static constexpr int invalidRequest = -32600;
  static constexpr int methodNotFound = -32601;
  static constexpr int invalidParams = -32602;
  static constexpr int internalError = -32603;

  MCPError(int code, std::optional<std::string> detail = std::nullopt);

  int code;
  std::optional<std::string> detail;
  std::string message;

  const char* what() const noexcept override { return message.c_str(); }
  // The "error" member of the response.
  Json errorObject() const;
};

}  // namespace orvane
