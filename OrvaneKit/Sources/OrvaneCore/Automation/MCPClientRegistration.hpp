#pragma once

#include <string>
#include <variant>

namespace orvane {

// The state of the tool's MCP server in one AI client's configuration.
struct MCPClientRegistration {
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
    return {Registered{std::move(command)}};
  }
  static MCPClientRegistration unreadable(std::string reason) {
    return {Unreadable{std::move(reason)}};
  }
  static MCPClientRegistration clientNotInstalled() { return {ClientNotInstalled{}}; }
  static MCPClientRegistration notRegistered() { return {NotRegistered{}}; }

  template <class C>
  const C* as() const noexcept {
    return std::get_if<C>(&value);
  }
  template <class C>
  bool is() const noexcept {
    return std::holds_alternative<C>(value);
  }

  friend bool operator==(const MCPClientRegistration&, const MCPClientRegistration&) = default;
};

}  // namespace orvane
