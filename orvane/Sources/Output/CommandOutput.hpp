#pragma once

#include <iosfwd>
#include <string>

#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "Output/CLIError.hpp"

namespace orvane {

// The JSON text of any value the tool prints: sorted keys, "/" unescaped,
// dates in ISO 8601; "{}" when it cannot be encoded.
template <class T>
std::string encodeJSON(const T& value, JsonStyle style) {
  try {
    return writeJson(Json(value), style, JsonSlashes::plain);
  } catch (const std::exception&) {
    return "{}";
  }
}

inline std::string encodeResultJSON(const ControlResult& result, JsonStyle style) {
  return encodeJSON(result, style);
}

// The document {"error": failure} of an error in JSON mode.
std::string errorJSON(const CLIError& error, JsonStyle style);

// Writes one error: "错误：<message>" and a line break on `error` in one
// write, or with `json` the error document and a line break on `output`
// (compact only for watch), nothing on `error`.
void printError(const CLIError& error, bool json, bool compact, std::ostream& output,
                std::ostream& errorStream);

}  // namespace orvane
