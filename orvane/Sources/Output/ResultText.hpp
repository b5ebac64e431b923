#pragma once

#include <string>

#include "OrvaneControl/ControlResult.hpp"
#include "Output/CLIError.hpp"

namespace orvane {

// The text forms of control results that the tool prints (and the MCP server
// answers with). Every text that came from a keyboard, a file, the user or
// the other program goes through plainText, so that the result is safe on a
// terminal; the fixed pieces are the tool's own.
namespace ResultText {

// The result's message, or "完成".
std::string message(const ControlResult& result);
// The status summary, then (after an empty line) one line per profile, the
// active one marked "* ".
std::string status(const ControlResult& result);
std::string keyboards(const ControlResult& result);
std::string effects(const ControlResult& result);
std::string presets(const ControlResult& result);
// "配置 <n>：" and the profile's settings joined by " · " ("无背光" when none).
std::string profileSummary(const ControlProfile& profile);
// One line of `orvane watch` in text mode: "[<time>] <keyboard> 当前 <profile>".
std::string watchLine(const ControlChange& change, const std::string& time);
// The text after "错误：": CLIError::message with its pieces made plain.
std::string error(const CLIError& error);

}  // namespace ResultText

}  // namespace orvane
