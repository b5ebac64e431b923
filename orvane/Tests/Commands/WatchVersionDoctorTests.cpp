/*
 * Tests the watch, version and doctor commands. watch runs against a FakeService and against a
 * real ControlSocketServer on a temporary socket, checking which responses are printed, skipped or
 * end the stream. version's text builder is checked directly. doctor's report is checked for the
 * direct route, a refused direct route, --no-launch, an explicit socket and a running application,
 * with routes and environment chosen per case.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Commands/DoctorCommand.hpp"
#include "Commands/WatchVersionCommands.hpp"
#include "Direct/DirectStack.hpp"
#include "Direct/ToolVersion.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "Output/CLIError.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

using testing::fakeRoutes;
using testing::FakeService;
using testing::runTool;
using testing::TemporaryDirectory;

// A success carrying a ControlChange for one keyboard with the given active profile and a single
// profile entry (profile 1, brightness 2). With active 1 the text line shows that entry's
// brightness; with active 3 there is no entry, so only the profile number is printed.
ControlResponse change(std::int64_t id, std::int64_t active) {
  ControlProfile first;
  first.profile = 1;
  first.brightness = 2;
  ControlResult result;
  result.change = ControlChange{"046A:01E2@03100000", active, {first}};
  return ControlResponse::success(id, result);
}

// A message-only success; watch writes it to standard error in both text and JSON mode.
ControlResponse acknowledgement(std::int64_t id) {
  ControlResult result;
  result.message = "开始监听快捷指令、命令行等自动化入口写入的配置";
  return ControlResponse::success(id, result);
}

// The second argument selects the direct-connection wording. Without a version record the text
// falls back to the message, or to the default completion word when there is none.
TEST(VersionCommandTest, Texts) {
  ControlResult result;
  result.version = ControlVersion{"2.1", "77", 1};
  EXPECT_EQ(VersionCommand::text(result, false),
            "orvane（控制协议 v1）· ORVANE Ruzezuv 2.1 (77)，App 协议 v1");
  EXPECT_EQ(VersionCommand::text(result, true),
            "orvane 2.1 (77)，控制协议 v1 · 直接连接键盘（ORVANE Ruzezuv 没在运行）");
  ControlResult bare;
  EXPECT_EQ(VersionCommand::text(bare, false), "完成");
  bare.message = "旧版本";
  EXPECT_EQ(VersionCommand::text(bare, true), "旧版本");
}

// The acknowledgement goes to standard error. Each change becomes one line, and an empty success
// is passed over. The failure ends the watch with status 4, so the change sent after it never
// appears.
TEST(WatchCommandTest, DirectStreamUntilRefused) {
  FakeService service([](const ControlRequest& request, const LocalControl::Send& send) {
    send(acknowledgement(request.id));
    send(change(request.id, 1));
    send(ControlResponse::success(request.id, ControlResult{}));  // passed over
    send(change(request.id, 3));
    send(ControlResponse::failure(request.id,
                                  ControlFailure("automationDisabled", "命令行入口已关闭")));
    send(change(request.id, 2));  // after the end: never printed
  });
  const auto text = runTool({"watch"}, fakeRoutes(service.control()));
  EXPECT_EQ(text.status, 4);
  // Each text line starts with a bracketed HH:MM:SS time, so the output is matched by pattern
  // rather than by equality.
  const std::regex lines(
      "\\[\\d\\d:\\d\\d:\\d\\d\\] 046A:01E2@03100000 当前 配置 1：亮度 2/4\n"
      "\\[\\d\\d:\\d\\d:\\d\\d\\] 046A:01E2@03100000 当前 配置 3\n");
  EXPECT_TRUE(std::regex_match(text.output, lines)) << text.output;
  EXPECT_EQ(text.error, "开始监听快捷指令、命令行等自动化入口写入的配置\n错误：命令行入口已关闭\n");
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, ControlMethod::watch);
  EXPECT_EQ(requests[0].params, std::nullopt);
  EXPECT_EQ(requests[0].client, std::optional<std::string>("cli"));

  // The same responder replayed in JSON mode: each change is one compact line and the failure an
  // error object, both on standard output. Standard error holds only the acknowledgement.
  const auto json = runTool({"watch", "--json"}, fakeRoutes(service.control()));
  EXPECT_EQ(json.status, 4);
  EXPECT_EQ(json.output,
            "{\"activeProfile\":1,\"keyboard\":\"046A:01E2@03100000\",\"profiles\":[{"
            "\"brightness\":2,\"profile\":1}]}\n"
            "{\"activeProfile\":3,\"keyboard\":\"046A:01E2@03100000\",\"profiles\":[{"
            "\"brightness\":2,\"profile\":1}]}\n"
            "{\"error\":{\"code\":\"automationDisabled\",\"message\":\"命令行入口已关闭\"}}\n");
  EXPECT_EQ(json.error, "开始监听快捷指令、命令行等自动化入口写入的配置\n");
}

// A stream that ends without a failure is a success. A response holding only an id is neither
// success nor result, so watch reports a generic failure with status 4.
TEST(WatchCommandTest, DirectStreamThatEndsIsSuccess) {
  FakeService service([](const ControlRequest& request, const LocalControl::Send& send) {
    send(change(request.id, 1));
  });
  const auto run = runTool({"watch", "--json"}, fakeRoutes(service.control()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, "");

  FakeService failing([](const ControlRequest& request, const LocalControl::Send& send) {
    ControlResponse response;
    response.id = request.id;
    send(response);
  });
  const auto failed = runTool({"watch"}, fakeRoutes(failing.control()));
  EXPECT_EQ(failed.status, 4);
  EXPECT_EQ(failed.error, "错误：监听失败\n");
}

// Through the real socket, a change with an id other than the request's is skipped, so only the
// change for id 1 and then the failure are printed.
TEST(WatchCommandTest, ThroughTheApplicationSocket) {
  TemporaryDirectory directory;
  const std::string path = directory.file("control.sock");
  ControlSocketServer server(
      path, [](const ControlRequest& request, const ControlSocketServer::Respond& respond,
               std::stop_token) {
        respond(acknowledgement(request.id));
        respond(change(0, 2));  // another identifier: skipped
        respond(change(request.id, 1));
        respond(ControlResponse::failure(request.id, ControlFailure("deviceError", "键盘走了")));
      });
  server.start();
  std::istringstream input;
  std::ostringstream output, error;
  // An empty environment and no executable; the socket is found only through --socket.
  ToolContext context{{}, input, output, error, std::nullopt};
  const int status =
      runOrvane({"watch", "--socket", path, "--json"}, context, RouteDependencies::live(context));
  EXPECT_EQ(status, 4);
  EXPECT_EQ(output.str(),
            "{\"activeProfile\":1,\"keyboard\":\"046A:01E2@03100000\",\"profiles\":[{"
            "\"brightness\":2,\"profile\":1}]}\n"
            "{\"error\":{\"code\":\"deviceError\",\"message\":\"键盘走了\"}}\n");
  EXPECT_EQ(error.str(), "开始监听快捷指令、命令行等自动化入口写入的配置\n");
}

TEST(DoctorCommandTest, Reports) {
  const ControlVersion tool = toolControlVersion();
  const std::string toolLine = "orvane " + tool.app + " (" + tool.build + ")，控制协议 v1";
  // A service that never answers. The direct cases below still pass, so their report does not wait
  // on an answer.
  FakeService service([](const ControlRequest&, const LocalControl::Send&) {});
  auto denied = fakeRoutes();
  // Building the local control throws the access-denied rejection. doctor turns this into a
  // problem line and exit status 1, with nothing on standard error.
  denied.localControl = [](const SharedLocations&) -> std::shared_ptr<LocalControl> {
    throw CLIError::rejected(inputMonitoringFailure(InputMonitoringStatus::denied));
  };
  // The socket path follows the data directory: XDG_DATA_HOME=/tmp/d gives
  // /tmp/d/OrvaneRuzezuv/control.sock, while a simulation with ORVANE_DATA_DIR=/tmp/s gives
  // /tmp/s/control.sock and adds a simulated-keyboard line.
  const EnvironmentVariables real{{"XDG_DATA_HOME", "/tmp/d"}};
  const EnvironmentVariables simulating{
      {"XDG_DATA_HOME", "/tmp/d"}, {"ORVANE_SIMULATION", "dual"}, {"ORVANE_DATA_DIR", "/tmp/s"}};
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    RouteDependencies routes;
    EnvironmentVariables environment;
    int status;
    std::string output;
  };
  // The via-application cases have no input-monitoring line. When the application is absent they
  // exit with 1, and an explicit socket is named in the problem text.
  const Case cases[] = {
      {"direct with access",
       {"doctor"},
       fakeRoutes(service.control()),
       real,
       0,
       "路径：直接连接键盘（ORVANE Ruzezuv "
       "没在运行）\nsocket：/tmp/d/OrvaneRuzezuv/control.sock\n" +
           toolLine + "\n输入监控：已允许\n数据目录：/tmp/d/OrvaneRuzezuv\n"},
      {"direct refused",
       {"doctor"},
       denied,
       simulating,
       1,
       "路径：直接连接键盘（ORVANE Ruzezuv 没在运行）\nsocket：/tmp/s/control.sock\n" + toolLine +
           "\n输入监控：未允许\n数据目录：/tmp/s\n模拟键盘：dual\n问题：" +
           inputMonitoringFailure(InputMonitoringStatus::denied).message + "\n"},
      {"no launch",
       {"doctor", "--no-launch"},
       fakeRoutes(),
       real,
       1,
       "路径：经由 ORVANE Ruzezuv\nsocket：/tmp/d/OrvaneRuzezuv/control.sock\n" + toolLine +
           "\n数据目录：/tmp/d/OrvaneRuzezuv\n问题：ORVANE Ruzezuv 没有运行\n"},
      {"explicit socket",
       {"doctor", "--socket", "/tmp/none.sock", "--json"},
       fakeRoutes(),
       real,
       1,
       "{\n  \"cliVersion\" : {\n    \"app\" : \"" + tool.app + "\",\n    \"build\" : \"" +
           tool.build +
           "\",\n    \"protocolVersion\" : 1\n  },\n  \"dataDirectory\" : "
           "\"/tmp/d/OrvaneRuzezuv\",\n  \"problem\" : \"ORVANE Ruzezuv 没有运行（socket：/tmp/"
           "none.sock）\",\n  \"route\" : \"viaApp\",\n  \"socket\" : \"/tmp/none.sock\"\n}\n"},
  };
  for (const auto& c : cases) {
    const auto run = runTool(c.arguments, c.routes, c.environment);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error, "") << c.name;
  }

  // Simulation without a data directory has no socket.
  const auto bare = runTool({"doctor", "--json"}, fakeRoutes(service.control()),
                            {{"ORVANE_SIMULATION", "empty"}});
  // With ORVANE_SIMULATION but no data directory there is no socket: JSON drops the key, and the
  // text shows a placeholder.
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.output.find("\"socket\""), std::string::npos) << bare.output;
  const auto bareText =
      runTool({"doctor"}, fakeRoutes(service.control()), {{"ORVANE_SIMULATION", "empty"}});
  EXPECT_NE(bareText.output.find("\nsocket：（无）\n"), std::string::npos) << bareText.output;
  EXPECT_NE(bareText.output.find("\n模拟键盘：empty\n"), std::string::npos);
}

// With the application answering on the socket, doctor reports the route through it and its
// version, and leaves out input monitoring. version prints the application's version record.
TEST(DoctorCommandTest, ApplicationRunning) {
  TemporaryDirectory directory;
  const std::string path = directory.file("control.sock");
  ControlSocketServer server(
      path, [](const ControlRequest& request, const ControlSocketServer::Respond& respond,
               std::stop_token) {
        ControlResult result;
        result.version = ControlVersion{"3.0", "9", 1};
        respond(ControlResponse::success(request.id, result));
      });
  server.start();
  std::istringstream input;
  std::ostringstream output, error;
  // The socket is found through ORVANE_CONTROL_SOCKET in the environment rather than through
  // --socket.
  ToolContext context{{{"ORVANE_CONTROL_SOCKET", path}}, input, output, error, std::nullopt};
  EXPECT_EQ(runOrvane({"doctor"}, context, RouteDependencies::live(context)), 0);
  EXPECT_NE(output.str().find("路径：经由 ORVANE Ruzezuv\n"), std::string::npos) << output.str();
  EXPECT_NE(output.str().find("\nORVANE Ruzezuv 3.0 (9)，协议 v1\n"), std::string::npos);
  EXPECT_EQ(output.str().find("输入监控"), std::string::npos);

  std::ostringstream versionOutput;
  ToolContext versionContext{
      {{"ORVANE_CONTROL_SOCKET", path}}, input, versionOutput, error, std::nullopt};
  EXPECT_EQ(runOrvane({"version"}, versionContext, RouteDependencies::live(versionContext)), 0);
  EXPECT_EQ(versionOutput.str(), "orvane（控制协议 v1）· ORVANE Ruzezuv 3.0 (9)，App 协议 v1\n");
}

}  // namespace
}  // namespace orvane
