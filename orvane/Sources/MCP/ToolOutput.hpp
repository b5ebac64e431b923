#pragma once

#include <string>
#include <string_view>

#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The results of MCP tool calls. Every result carries its answer twice: a
// text for people, then the same data as compact JSON (sorted keys, slashes
// not escaped), which is also the structured content. An error result has
// "isError" true; a success has no "isError" member at all.
struct ToolOutput {
  ToolOutput() = delete;

  // {"error": failure}, the JSON of a failed call.
  struct ErrorPayload {
    ControlFailure error;
  };

  static Json build(std::string_view text, const ControlResult& result, bool isError);
  static Json build(std::string_view text, const ControlFailure& failure, bool isError);
};

void to_json(Json& json, const ToolOutput::ErrorPayload& value);

// The compact JSON text of a result and of an error payload; "{}" when it
// cannot be written.
std::string encodeResultJSON(const ControlResult& result);
std::string encodeErrorJSON(const ToolOutput::ErrorPayload& payload);

}  // namespace orvane
