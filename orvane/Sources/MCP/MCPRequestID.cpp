#include "MCP/MCPRequestID.hpp"

#include <map>
#include <vector>

#include "OrvaneCore/Support/Joined.hpp"

namespace orvane {

MCPRequestID MCPRequestID::none() { return of(nullptr); }

MCPRequestID MCPRequestID::of(Json value) {
  std::string text = writeJson(value, JsonStyle::compact, JsonSlashes::plain);
  return MCPRequestID{std::move(value), std::move(text)};
}

std::string MCPRequestID::key() const {
  if (value.is_string()) return "s:" + value.get<std::string>();
  return "n:" + text;
}

std::string mcpResponseLine(const MCPRequestID& id, std::string_view member, const Json& value) {
  // Written member by member in the order the JSON writer sorts keys, so that
  // the id goes out as its text.
  const std::map<std::string_view, std::string> members = {
      {"id", id.text},
      {"jsonrpc", "\"2.0\""},
      {member, writeJson(value, JsonStyle::compact, JsonSlashes::plain)},
  };
  std::vector<std::string> written;
  for (const auto& [key, text] : members) {
    written.push_back(writeJson(Json(key), JsonStyle::compact, JsonSlashes::plain) + ":" + text);
  }
  return "{" + joined(written, ",") + "}";
}

}  // namespace orvane
