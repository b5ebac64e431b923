#pragma once

#include <string>

#include "Commands/ToolCommand.hpp"

namespace orvane {

// orvane watch: prints every configuration change an automation entry point
// writes, one line each, until interrupted or the stream fails.
class WatchCommand final : public ToolCommand {
 public:
  CLI::App& add(CLI::App& parent) override;
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  // The local time of day as the watch lines show it ("14:03:27").
  static std::string timeOfDay();

  OutputOptions output;
  ConnectionOptions connection;
};

// orvane version: the tool's and the application's versions in one line.
class VersionCommand final : public ToolCommand {
 public:
  CLI::App& add(CLI::App& parent) override;
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  // The text of a version result on the application's route or the direct one.
  static std::string text(const ControlResult& result, bool direct);

  OutputOptions output;
  ConnectionOptions connection;
};

}  // namespace orvane
