#pragma once

#include <string>
#include <variant>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// The state of the tool's MCP server in one AI client's configuration.
struct MCPClientRegistration : CaseAccess<MCPClientRegistration> {
  // The configuration has an entry for the server; `command` is what it runs.
  struct Registered {
    std::string command;
    friend bool operator==(const Registered&, const Registered&) = default;
  };
  // The configuration exists but cannot be read as expected.
  struct Unreadable {
    std::string reason;
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };
  // The client's configuration location does not exist.
  struct ClientNotInstalled {
    friend bool operator==(const ClientNotInstalled&, const ClientNotInstalled&) = default;
  };
  // The client is installed; its configuration has no entry for the server.
  struct NotRegistered {
    friend bool operator==(const NotRegistered&, const NotRegistered&) = default;
  };

  using Case = std::variant<Registered, Unreadable, ClientNotInstalled, NotRegistered>;
  Case value = NotRegistered{};

  static MCPClientRegistration registered(std::string command) {
    return of(Registered{std::move(command)});
  }
  static MCPClientRegistration unreadable(std::string reason) {
    return of(Unreadable{std::move(reason)});
  }
  static MCPClientRegistration clientNotInstalled() { return of(ClientNotInstalled{}); }
  static MCPClientRegistration notRegistered() { return of(NotRegistered{}); }

  friend bool operator==(const MCPClientRegistration&, const MCPClientRegistration&) = default;
};

}  // namespace orvane
