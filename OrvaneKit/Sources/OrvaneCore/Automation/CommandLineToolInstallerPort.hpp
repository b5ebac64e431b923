#pragma once

#include <optional>
#include <string>

#include "OrvaneCore/Automation/CommandLineToolStatus.hpp"

namespace orvane {

// The command-line tool's link in a command directory. Thread-safe.
class CommandLineToolInstallerPort {
 public:
  virtual ~CommandLineToolInstallerPort() = default;

  // The path of the tool inside the application, when there is one.
  virtual std::optional<std::string> bundledTool() const = 0;
  // The directory in which install() places the link, when it has one.
  virtual std::optional<std::string> linkDirectory() const { return std::nullopt; }
  // What is installed where the link is installed or looked for. Never fails.
  virtual CommandLineToolStatus status() = 0;
  // Places the link; may fail (AutomationSetupError among others).
  virtual void install() = 0;
  // Removes the link; may fail.
  virtual void uninstall() = 0;
};

}  // namespace orvane
