#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "OrvaneControl/SharedLocations.hpp"

namespace orvane {

// What one run of the tool works with: its environment, its standard
// streams and where its own executable lies. main() fills it from the
// process; tests hand in their own streams and environment.
struct ToolContext {
  EnvironmentVariables environment;
  std::istream& input;
  std::ostream& output;
  std::ostream& error;
  // The tool's executable with its links resolved (/proc/self/exe); absent
  // when it cannot be read. The application is started from its directory.
  std::optional<std::filesystem::path> executable;

  // The process's own environment, streams and executable.
  static ToolContext process();
};

}  // namespace orvane
