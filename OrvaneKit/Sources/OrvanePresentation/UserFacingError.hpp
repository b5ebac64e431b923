#pragma once

#include <exception>
#include <string>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Domain/FirmwareIncompatibility.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// An error that carries the complete text to show a person. Error types
// declared above this module derive from it; the core's error types get their
// texts from the message() overloads below, so that the core stays free of
// presentation.
class UserFacingError {
 public:
  virtual ~UserFacingError() = default;
  virtual std::string message() const = 0;
};

// The user messages of the core's error types, in simplified Chinese. Pure
// functions of the value; payload texts are inserted as they are.
std::string message(const OrvaneError& error);
std::string message(const AutomationError& error);
std::string message(const AutomationSetupError& error);
// One incompatibility, also shown on its own by the firmware update screen.
std::string message(const FirmwareIncompatibility& incompatibility);

// The one rule for showing any error: the texts above (and those of
// CustomFirmwareText.hpp) for the core's error types, message() of a
// UserFacingError, the storage text of a failed file operation
// (std::filesystem::filesystem_error, which the file helpers throw), "系统操作
// 失败：" and the reason for any other failed system call (std::system_error
// of errno: a thread, a socket, an event loop), and otherwise the error's own
// description (what()).
std::string userFacingMessage(const std::exception& error);

}  // namespace orvane
