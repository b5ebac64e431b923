#pragma once

#include "OrvaneCore/Automation/CommandLineToolInstallerPort.hpp"

namespace orvane {

// The installer of a program that has no tool to install: nothing bundled,
// nothing installed, installing fails with AutomationSetupError
// noCommandLineTool and removing does nothing.
class NoCommandLineToolInstaller final : public CommandLineToolInstallerPort {
 public:
  std::optional<std::string> bundledTool() const override { return std::nullopt; }
  CommandLineToolStatus status() override { return CommandLineToolStatus::notInstalled(); }
  void install() override;
  void uninstall() override {}
};

}  // namespace orvane
