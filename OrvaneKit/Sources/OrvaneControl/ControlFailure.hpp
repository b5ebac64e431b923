#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// An error reply: a machine-readable code in lower camel case, the user's
// (Chinese) message and, when a request leaves open which keyboard it means,
// the keyboards to choose from. Also an error value that either side of the
// socket throws and catches.
struct ControlFailure : std::exception {
  std::string code;
  std::string message;
  std::optional<std::vector<ControlKeyboard>> candidates;

  ControlFailure() = default;
  ControlFailure(std::string code, std::string message,
                 std::optional<std::vector<ControlKeyboard>> candidates = std::nullopt)
      : code(std::move(code)), message(std::move(message)), candidates(std::move(candidates)) {}

  const char* what() const noexcept override { return message.c_str(); }

  friend bool operator==(const ControlFailure& a, const ControlFailure& b) {
    return a.code == b.code && a.message == b.message && a.candidates == b.candidates;
  }
};

void to_json(Json& json, const ControlFailure& value);
void from_json(const Json& json, ControlFailure& value);

}  // namespace orvane
