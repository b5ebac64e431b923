#pragma once

#include "OrvaneCore/Automation/MCPClientRegistryPort.hpp"

namespace orvane {

// The registry of a program that registers nothing: every client reads as
// not registered, and registering fails with AutomationSetupError
// managedByClient for that client without writing anything.
class NoMCPClientRegistry final : public MCPClientRegistryPort {
 public:
  MCPClientRegistration status(MCPClient) override {
    return MCPClientRegistration::notRegistered();
  }
  void registerServer(MCPClient client, const MCPServerLaunch& launch) override;
};

}  // namespace orvane
