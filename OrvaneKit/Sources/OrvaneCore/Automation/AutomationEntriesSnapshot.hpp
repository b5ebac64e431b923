#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/CommandLineToolStatus.hpp"
#include "OrvaneCore/Automation/ControlEndpointStatus.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Automation/MCPClientRegistration.hpp"
#include "OrvaneCore/Automation/MCPServerLaunch.hpp"

namespace orvane {

// Everything the settings window shows of the automation entry points.
struct AutomationEntriesSnapshot {
  std::unordered_map<AutomationEntry, bool> enabled;
  AutomationActivity activity;
  ControlEndpointStatus endpoint;
  CommandLineToolStatus commandLineTool;
  // The tool inside the application, when there is one.
  std::optional<std::string> bundledTool;
  // Where installing places the tool's link, when the installer says.
  std::optional<std::string> linkDirectory;
  std::unordered_map<MCPClient, MCPClientRegistration> registrations;
  // How an AI client would start the MCP server; absent when no tool path is known.
  std::optional<MCPServerLaunch> launch;

  friend bool operator==(const AutomationEntriesSnapshot&,
                         const AutomationEntriesSnapshot&) = default;
};

}  // namespace orvane
