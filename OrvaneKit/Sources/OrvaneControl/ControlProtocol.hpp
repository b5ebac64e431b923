#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Support/ApplicationIdentifier.hpp"

namespace orvane {

// The constants of the control protocol between the tool and the application.
struct ControlProtocol {
  ControlProtocol() = delete;

  // The `v` of every message built here; a request with another `v` is refused.
  static constexpr std::int64_t version = 1;
  // The most bytes one message line may hold, its newline not counted.
  static constexpr std::int64_t maxLineLength = 65536;
  static constexpr std::string_view socketEnvironmentKey = "ORVANE_CONTROL_SOCKET";
  // Names the application's preferences domain, notification namespace and
  // thread labels; the tool uses it too, never an identifier of its own.
  static constexpr std::string_view appBundleIdentifier = kApplicationIdentifier;
  // An application started with it does not open its main window.
  static constexpr std::string_view backgroundLaunchArgument = "--background";
  // The code of the failure with which the server turns away a client for
  // lack of room, before closing: the application runs, but serves as many
  // clients as it takes already.
  static constexpr std::string_view tooManyConnectionsCode = "tooManyConnections";

  // "control.sock" in the user's data directory, from this process's environment.
  static std::string defaultSocketPath();
  // The value of ORVANE_CONTROL_SOCKET when it is set and not empty (taken as
  // it is: no "~" or variable expansion), else the default path computed from
  // `environment`.
  static std::string socketPath(const EnvironmentVariables& environment);
};

// The client values a request carries in `client`. The field itself is free
// text: the control service treats "mcp" as the MCP entry and anything else as
// the command line.
struct ControlClientKind {
  ControlClientKind() = delete;
  static constexpr std::string_view cli = "cli";
  static constexpr std::string_view mcp = "mcp";
};

}  // namespace orvane
