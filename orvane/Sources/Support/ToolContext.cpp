/*
 * Builds the ToolContext for the running process from its live environment, its standard streams
 * and the resolved /proc/self/exe path, or no path when that cannot be read.
 */
#include "Support/ToolContext.hpp"

#include <iostream>
#include <system_error>

namespace orvane {

ToolContext ToolContext::process() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return ToolContext{SharedLocations::processEnvironment(), std::cin, std::cout, std::cerr,
                     error ? std::nullopt : std::optional(executable)};
}

}  // namespace orvane
