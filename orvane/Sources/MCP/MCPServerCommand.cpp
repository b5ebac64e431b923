#include "MCP/MCPServerCommand.hpp"

#include <ostream>

namespace orvane {

const char* const kMCPCommandAbstract =
    "在标准输入输出上提供 MCP 服务（供 Claude 等 AI 客户端使用）。";

int runMCPServer(const ToolContext& context, const ConnectionOptions&) {
  context.error << "错误：这个版本的 orvane 还不提供 MCP 服务\n" << std::flush;
  return 1;
}

}  // namespace orvane
