#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "MCP/MCPRequestID.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// One line of JSON-RPC messages, read once, with the exact text of the
// numbers that identify requests kept beside the parsed value (see
// MCPRequestID). Not copyable: it knows those numbers by where they lie in
// its own value.
class MCPMessageLine {
 public:
  // None for a line that is not one JSON text (parseJson's rules).
  static std::optional<MCPMessageLine> parse(std::string_view line);

  MCPMessageLine(MCPMessageLine&&) noexcept = default;
  MCPMessageLine& operator=(MCPMessageLine&&) noexcept = default;
  MCPMessageLine(const MCPMessageLine&) = delete;
  MCPMessageLine& operator=(const MCPMessageLine&) = delete;

  const Json& value() const { return value_; }
  // The objects of the line: the object itself, or the objects of a batch
  // array in order; nothing for anything else.
  std::vector<const Json*> messages() const;
  // The id in member `name` of `holder` (a value of this line): "id" of a
  // message, "requestId" of a cancellation's params. None when `holder` is
  // no object, has no such member, or its value is neither a string nor a
  // number.
  std::optional<MCPRequestID> id(const Json& holder, std::string_view name) const;

 private:
  explicit MCPMessageLine(Json value) : value_(std::move(value)) {}

  Json value_;
  // The client's text of the ids the reader turned into doubles, by node.
  std::unordered_map<const Json*, std::string> exactNumbers_;
};

// The member `name` of `holder`; none when `holder` is no object or has no
// such member.
const Json* messageMember(const Json& holder, std::string_view name);

}  // namespace orvane
