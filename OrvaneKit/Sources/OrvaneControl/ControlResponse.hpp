/*
 * Describes the server's reply line. The success and failure factories set id and ok and fill
 * exactly one of result or error, while v keeps this side's protocol version.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// One line from server to client: `result` when `ok`, `error` otherwise.
struct ControlResponse {
  std::int64_t v = ControlProtocol::version;
  std::int64_t id = 0;
  // False by default, so a response built without the factories reads as a failure.
  bool ok = false;
  std::optional<ControlResult> result;
  std::optional<ControlFailure> error;

  static ControlResponse success(std::int64_t id, ControlResult result) {
    ControlResponse response;
    response.id = id;
    response.ok = true;
    response.result = std::move(result);
    return response;
  }
  // The server passes id 0 when it cannot learn the request's id, as for a malformed line or a
  // turned-away peer.
  static ControlResponse failure(std::int64_t id, ControlFailure error) {
    ControlResponse response;
    response.id = id;
    response.ok = false;
    response.error = std::move(error);
    return response;
  }

  friend bool operator==(const ControlResponse&, const ControlResponse&) = default;
};

void to_json(Json& json, const ControlResponse& value);
void from_json(const Json& json, ControlResponse& value);

}  // namespace orvane
