#pragma once

#include <string>
#include <string_view>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// The id of a JSON-RPC request as the client wrote it: its value, and its
// JSON text. The JSON reader holds a number beyond 64 bits as a double, so
// 123456789012345678901234567890 would come back as 1.2345678901234568e+29,
// which the client cannot match; answers carry the text instead.
struct MCPRequestID {
  Json value;        // a string or a number; null for the answer to no request
  std::string text;  // the client's own text for a number; the JSON of `value` otherwise

  // The id of the answers that belong to no request: null.
  static MCPRequestID none();
  // The id of `value` as it is written now (for ids the server makes itself).
  static MCPRequestID of(Json value);

  // The key that tells requests apart: "s:" and the text of a string, "n:"
  // and the text of a number, so that a string "7" and a number 7 differ,
  // and so do two numbers that one double would hold.
  std::string key() const;

  friend bool operator==(const MCPRequestID&, const MCPRequestID&) = default;
};

// One JSON-RPC response as a compact line with sorted keys and plain
// slashes: "jsonrpc" "2.0", the id's own text, and `member` ("result" or
// "error") holding `value`.
std::string mcpResponseLine(const MCPRequestID& id, std::string_view member, const Json& value);

}  // namespace orvane
