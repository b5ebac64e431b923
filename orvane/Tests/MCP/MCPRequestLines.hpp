#pragma once

#include <string>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane::testing {

// The lines an AI client sends to call a tool and to cancel that call again.
inline std::string toolCall(int id, const std::string& tool) {
  return writeJson(
      Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", {{"name", tool}}}});
}

inline std::string cancellation(int id) {
  return writeJson(Json{
      {"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", id}}}});
}

}  // namespace orvane::testing
