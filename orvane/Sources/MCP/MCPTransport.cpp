#include "MCP/MCPTransport.hpp"

#include <system_error>

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include "OrvaneControl/ControlProtocol.hpp"

namespace orvane {

MCPTransportError::MCPTransportError(int code)
    : std::runtime_error("MCP transport: " + std::generic_category().message(code)), code(code) {}

std::string mcpLabel(std::string_view suffix) {
  std::string label(ControlProtocol::appBundleIdentifier);
  label += suffix;
  return label;
}

std::shared_ptr<spdlog::logger> makeDiscardingLogger(std::string label) {
  // Not registered with spdlog's global registry: several servers (tests)
  // may each hold a logger of the same name.
  auto logger = std::make_shared<spdlog::logger>(std::move(label),
                                                 std::make_shared<spdlog::sinks::null_sink_mt>());
  logger->set_level(spdlog::level::off);
  return logger;
}

}  // namespace orvane
