#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of AutomationSetupError, named through it.
struct AutomationSetupErrorCases {
  // A standalone tool already stands at `path`; it is not overwritten.
  struct StandaloneToolInstalled {
    std::string path;
    friend bool operator==(const StandaloneToolInstalled&,
                           const StandaloneToolInstalled&) = default;
  };
  // `path` holds something that is not this application's tool.
  struct ForeignTool {
    std::string path;
    friend bool operator==(const ForeignTool&, const ForeignTool&) = default;
  };
  // An AI client's configuration at `path` is not readable as expected.
  struct UnreadableConfiguration {
    std::string path;
    std::string reason;
    friend bool operator==(const UnreadableConfiguration&,
                           const UnreadableConfiguration&) = default;
  };
  // The client's configuration is changed with the client's own command.
  struct ManagedByClient {
    MCPClient client = MCPClient::claudeDesktop;
    friend bool operator==(const ManagedByClient&, const ManagedByClient&) = default;
  };
  // Reading or writing a file failed.
  struct Io {
    std::string text;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // Neither the application holds a tool nor is one installed.
  struct NoCommandLineTool {
    friend bool operator==(const NoCommandLineTool&, const NoCommandLineTool&) = default;
  };
  // The user cancelled the administrator authorisation.
  struct AuthorizationCancelled {
    friend bool operator==(const AuthorizationCancelled&, const AuthorizationCancelled&) = default;
  };

  // In declaration order.
  using Case = std::variant<StandaloneToolInstalled, ForeignTool, UnreadableConfiguration,
                            ManagedByClient, Io, NoCommandLineTool, AuthorizationCancelled>;
  static constexpr std::string_view caseNames[] = {
      "standaloneToolInstalled", "foreignTool", "unreadableConfiguration",
      "managedByClient",         "io",          "noCommandLineTool",
      "authorizationCancelled"};
};

// The errors of installing or removing the tool's link and of registering the
// MCP server with an AI client. what() is an English description for logs.
struct AutomationSetupError : CaseError<AutomationSetupError, AutomationSetupErrorCases> {
  using CaseError::CaseError;

  static AutomationSetupError standaloneToolInstalled(std::string path) {
    return AutomationSetupError{StandaloneToolInstalled{std::move(path)}};
  }
  static AutomationSetupError foreignTool(std::string path) {
    return AutomationSetupError{ForeignTool{std::move(path)}};
  }
  static AutomationSetupError unreadableConfiguration(std::string path, std::string reason) {
    return AutomationSetupError{UnreadableConfiguration{std::move(path), std::move(reason)}};
  }
  static AutomationSetupError managedByClient(MCPClient client) {
    return AutomationSetupError{ManagedByClient{client}};
  }
  static AutomationSetupError io(std::string text) {
    return AutomationSetupError{Io{std::move(text)}};
  }
  static AutomationSetupError noCommandLineTool() {
    return AutomationSetupError{NoCommandLineTool{}};
  }
  static AutomationSetupError authorizationCancelled() {
    return AutomationSetupError{AuthorizationCancelled{}};
  }

  // The case name with its payload, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
