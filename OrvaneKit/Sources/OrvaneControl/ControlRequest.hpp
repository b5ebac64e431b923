#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// One line from client to server.
struct ControlRequest {
  std::int64_t v = ControlProtocol::version;
  std::int64_t id = 0;  // chosen by the client; its answers carry it back
  ControlMethod method = ControlMethod::ping;
  // Present-but-empty params are written as {} and read back as present.
  std::optional<ControlParams> params;
  std::optional<std::string> client;  // "cli" or "mcp"

  ControlRequest() = default;
  // `v` is this side's protocol version.
  ControlRequest(std::int64_t id, ControlMethod method,
                 std::optional<ControlParams> params = std::nullopt,
                 std::optional<std::string> client = std::nullopt)
      : id(id), method(method), params(std::move(params)), client(std::move(client)) {}

  friend bool operator==(const ControlRequest&, const ControlRequest&) = default;
};

void to_json(Json& json, const ControlRequest& value);
void from_json(const Json& json, ControlRequest& value);

}  // namespace orvane
