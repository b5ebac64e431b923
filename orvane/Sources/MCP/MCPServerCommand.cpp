#include "MCP/MCPServerCommand.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include "Direct/ToolVersion.hpp"
#include "MCP/DrainingTransport.hpp"
#include "MCP/MCPServer.hpp"
#include "MCP/MCPStdioTransport.hpp"
#include "MCP/MCPToolHandlers.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "Output/CLIError.hpp"
#include "Output/ResultText.hpp"
#include "Route/RouteResolver.hpp"

namespace orvane {

const char* const kMCPCommandAbstract =
    "作为 MCP 服务运行（stdio），供 Claude Code / Claude Desktop 等 AI 客户端读取和设置键盘。";

// The bundle path of the original platform becomes the installation
// directory that holds the tool on Linux.
const char* const kMCPCommandDiscussion =
    "由 AI 客户端启动，经标准输入输出交换 JSON-RPC 消息，不要直接在终端里运行。\n"
    "注册到 Claude Code（<App> 为 ORVANE Ruzezuv 的安装目录，如 /usr/lib/orvane-ruzezuv）：\n"
    "  claude mcp add --scope user orvane -- \"<App>/orvane\" mcp";

namespace {

// How long answers still outstanding are waited for after the client closed
// its input.
constexpr std::chrono::seconds kDrainLimit{25};
// The send and receive time-out of every control connection a call opens.
constexpr std::chrono::seconds kCallTimeout{20};

const std::string kServerInstructions =
    "读取和设置本机连接的 ORVANE 键盘（配置档、灯效、亮度、速度、颜色、休眠、灯光预设）。ORVANE "
    "Ruzezuv 在运行时经由它执行，否则直接连接键盘。不填 keyboard "
    "时使用唯一连接的键盘；写入类工具不填 "
    "profile 时修改当前配置档。灯效表因型号而异，可先用 list_lighting_effects "
    "查看。不提供固件操作。";

// Every call resolves its route anew, as the tool's other commands do, so a
// call made after the application started goes through it. The environment
// and the options are taken once, when the server starts.
ToolRoute makeRoute(const ToolContext& context, const ConnectionOptions& connection) {
  ToolRoute route;
  route.perform = [connection, environment = context.environment,
                   dependencies = RouteDependencies::live(context)](
                      ControlMethod method, const ControlParams& params, std::stop_token stop) {
    // A cancelled call stops waiting (for the application's answer, for the
    // application to start, for the keyboard), so that it neither holds a
    // thread nor keeps the process from ending.
    try {
      const CommandRoute commandRoute =
          resolveCommandRoute(connection, std::string(ControlClientKind::mcp),
                              std::chrono::microseconds(kCallTimeout), environment, dependencies);
      return commandRoute.perform(method, params, std::move(stop));
    } catch (const CLIError& error) {
      throw ToolRouteError(ResultText::error(error), error.output());
    }
  };
  route.keyboardsText = &ResultText::keyboards;
  route.statusText = &ResultText::status;
  route.effectsText = &ResultText::effects;
  route.presetsText = &ResultText::presets;
  route.messageText = &ResultText::message;
  return route;
}

}  // namespace

int runMCPServer(const ToolContext& context, const ConnectionOptions& connection) {
  // A client that goes away closes our output: writes then fail with EPIPE,
  // which ends the session, instead of the signal killing the process. A
  // handler rather than SIG_IGN, because an ignored signal stays ignored in
  // the programs we start (the application), while a handler is reset there.
  struct sigaction action = {};
  action.sa_handler = [](int) {};
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);

  MCPStdioTransport stdio(STDIN_FILENO, STDOUT_FILENO);
  DrainingTransport draining(stdio, stdio.logger(), kDrainLimit);
  MCPServer server(MCPServerIdentity{"orvane-ruzezuv", "ORVANE Ruzezuv", toolControlVersion().app,
                                     kServerInstructions},
                   makeToolHandlers(makeRoute(context, connection)));
  try {
    server.start(draining);
  } catch (const MCPTransportError& error) {
    context.error << "错误：" << error.what() << "\n" << std::flush;
    return 1;
  }
  server.waitUntilCompleted();
  server.stop();
  return 0;
}

}  // namespace orvane
