/*
 * Builds the text of a ControlClientError case: its name, then the path for PathTooLong and
 * NotASocket, or the operation and error code for System, in parentheses.
 */
#include "OrvaneControl/ControlClientError.hpp"

namespace orvane {

std::string ControlClientError::describe(const Case& value) {
  // caseNames must list the names in the same order as the variant's alternatives.
  std::string description(caseNames[value.index()]);
  if (auto* tooLong = std::get_if<PathTooLong>(&value)) {
    description += "(" + tooLong->path + ")";
  } else if (auto* notSocket = std::get_if<NotASocket>(&value)) {
    description += "(" + notSocket->path + ")";
  } else if (auto* system = std::get_if<System>(&value)) {
    // A System case with "connect" and 13 gives its name followed by "(connect, 13)".
    description += "(" + system->operation + ", " + std::to_string(system->code) + ")";
  }
  return description;
}

}  // namespace orvane
