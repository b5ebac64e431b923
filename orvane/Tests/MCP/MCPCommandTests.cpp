/*
 * End-to-end tests that run the built tool's mcp subcommand as a child process, writing JSON-RPC
 * lines to its standard input and reading answers from its standard output. They compile only when
 * ORVANE_TOOL_PATH is defined. MCPSession starts the child in simulation with every data, config
 * and runtime location inside a temporary directory. It numbers requests and reads one answer per
 * request. Other tests drive ChildProcess directly when they need to write ahead of answers, close
 * a stream early or time out. Routes through a running application are served by a real
 * ControlSocketServer, the ApplicationStandIn, or HungApplication.
 */
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Direct/ToolVersion.hpp"
#include "MCPRequestLines.hpp"
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"
#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

#ifdef ORVANE_TOOL_PATH

using testing::cancellation;
using testing::ChildProcess;
using testing::TemporaryDirectory;
using testing::toolCall;

// `orvane mcp` as an AI client runs it: a child process spoken to over its
// standard input and output, here in simulation with private directories.
class MCPSession {
 public:
  // The child starts at construction. Its standard error goes to stderr.txt in the home directory,
  // and `adjust` may change the environment first.
  MCPSession(std::vector<std::string> options, const TemporaryDirectory& home,
             const std::function<void(EnvironmentVariables&)>& adjust = {})
      : process_(arguments(std::move(options)), environment(home, adjust),
                 home.path() / "stderr.txt") {}

  // argv is the tool path, then "mcp", then the options in the order given.
  static std::vector<std::string> arguments(std::vector<std::string> options) {
    std::vector<std::string> all = {ORVANE_TOOL_PATH, "mcp"};
    all.insert(all.end(), options.begin(), options.end());
    return all;
  }

  // The child gets only these variables. Every location it writes to points into `home`, so each
  // test's files stay under its own temporary directory.
  static EnvironmentVariables environment(
      const TemporaryDirectory& home, const std::function<void(EnvironmentVariables&)>& adjust) {
    EnvironmentVariables values;
    values["PATH"] = "/usr/bin:/bin";
    values["HOME"] = home.path().string();
    values["ORVANE_SIMULATION"] = "1";
    values["ORVANE_DATA_DIR"] = (home.path() / "data").string();
    values["XDG_DATA_HOME"] = (home.path() / "share").string();
    values["XDG_CONFIG_HOME"] = (home.path() / "config").string();
    values["XDG_RUNTIME_DIR"] = (home.path() / "runtime").string();
    // adjust runs last, so it can override any value set above.
    if (adjust) adjust(values);
    return values;
  }

  // Sends one request and reads its response (the server answers in order
  // here: each call waits for the previous answer).
  Json request(const std::string& method, Json params = Json::object()) {
    // Ids start at 1 and rise by one per request. Notifications take no id.
    const Json message = {
        {"jsonrpc", "2.0"}, {"id", ++lastId_}, {"method", method}, {"params", params}};
    process_.writeLine(writeJson(message));
    auto line = process_.readLine();
    // An empty Json when no line comes back (the output ended), so the caller's checks fail
    // instead of parsing nothing.
    if (!line) return Json();
    return parseJson(*line);
  }
  void notify(const std::string& method) {
    process_.writeLine(writeJson(Json{{"jsonrpc", "2.0"}, {"method", method}}));
  }
  // The initialized notification follows the initialize answer, as the protocol orders. The answer
  // is returned for checking.
  Json initialize() {
    Json answer = request("initialize", {{"protocolVersion", "2025-06-18"},
                                         {"capabilities", Json::object()},
                                         {"clientInfo", {{"name", "test"}, {"version", "1"}}}});
    notify("notifications/initialized");
    return answer;
  }
  // Returns only the "result" member of the answer. A tool failure shows there as isError, not as
  // a JSON-RPC error.
  Json call(const std::string& tool, Json arguments = Json::object()) {
    return request("tools/call", {{"name", tool}, {"arguments", arguments}})["result"];
  }
  // Closes the input; the exit status, once everything is answered.
  int finish(std::string* rest = nullptr) {
    // Closing input is the signal to finish. readRest collects all remaining output, then wait
    // returns the exit status.
    process_.closeInput();
    std::string remaining = process_.readRest();
    if (rest) *rest = remaining;
    return process_.wait();
  }
  std::string errorOutput() const { return process_.errorOutput(); }

 private:
  ChildProcess process_;
  int lastId_ = 0;
};

// With no input at all, the server exits 0 and writes nothing to either stream.
TEST(MCPCommand, InputClosedAtOnceExitsZeroWithoutWriting) {
  TemporaryDirectory home;
  MCPSession session({}, home);
  std::string rest;
  EXPECT_EQ(session.finish(&rest), 0);
  EXPECT_EQ(rest, "");
  EXPECT_EQ(session.errorOutput(), "");
}

// The initialize result is checked field by field, including the exact instructions text.
// tools/list must have nine tools, starting with list_keyboards and ending with apply_preset.
TEST(MCPCommand, InitializeAndToolsList) {
  TemporaryDirectory home;
  MCPSession session({}, home);
  const Json answer = session.initialize();
  const Json& result = answer["result"];
  EXPECT_EQ(result["protocolVersion"], "2025-06-18");
  EXPECT_EQ(result["serverInfo"]["name"], "orvane-ruzezuv");
  EXPECT_EQ(result["serverInfo"]["title"], "ORVANE Ruzezuv");
  EXPECT_EQ(result["serverInfo"]["version"], toolControlVersion().app);
  EXPECT_EQ(result["capabilities"], parseJson(R"({"tools":{"listChanged":false}})"));
  EXPECT_EQ(
      result["instructions"],
      "读取和设置本机连接的 ORVANE 键盘（配置档、灯效、亮度、速度、颜色、休眠、灯光预设）。"
      "ORVANE Ruzezuv 在运行时经由它执行，否则直接连接键盘。不填 keyboard "
      "时使用唯一连接的键盘；写入类工具不填 profile 时修改当前配置档。灯效表因型号而异，可先用 "
      "list_lighting_effects 查看。不提供固件操作。");
  const Json tools = session.request("tools/list")["result"]["tools"];
  ASSERT_EQ(tools.size(), 9u);
  EXPECT_EQ(tools.front()["name"], "list_keyboards");
  EXPECT_EQ(tools.back()["name"], "apply_preset");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.errorOutput(), "");
}

// With no options and no application running, calls go straight to the simulated keyboard.
// content[1] carries structuredContent as JSON text. After switch_profile 2, get_status reports
// profile 2. Brightness 9 is refused as a tool error, and the session still exits 0.
TEST(MCPCommand, ToolsOnTheSimulatedKeyboardOverTheDirectRoute) {
  TemporaryDirectory home;
  MCPSession session({}, home);
  session.initialize();
  const Json keyboards = session.call("list_keyboards");
  ASSERT_FALSE(keyboards.contains("isError")) << keyboards.dump();
  ASSERT_EQ(keyboards["structuredContent"]["keyboards"].size(), 1u) << keyboards.dump();
  EXPECT_EQ(parseJson(keyboards["content"][1]["text"].get<std::string>()),
            keyboards["structuredContent"]);

  const Json switched = session.call("switch_profile", {{"profile", 2}});
  ASSERT_FALSE(switched.contains("isError")) << switched.dump();
  const Json status = session.call("get_status");
  ASSERT_FALSE(status.contains("isError")) << status.dump();
  EXPECT_EQ(status["structuredContent"]["status"]["activeProfile"], 2) << status.dump();

  const Json refused = session.call("set_lighting", {{"brightness", 9}});
  EXPECT_EQ(refused["isError"], true) << refused.dump();
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(session.errorOutput(), "");
}

struct RouteCase {
  const char* name;
  std::vector<std::string> options;
  std::string code;
  // The "{socket}" placeholder appears in options and message.
  std::string message;  // "{socket}" stands for the socket path of the case
};

class MCPCommandRoute : public ::testing::TestWithParam<RouteCase> {};

// Nothing listens on the socket, so each route's failure comes back as a tool result. The same
// message appears in structuredContent.error and in content[0].
TEST_P(MCPCommandRoute, CallFailsWithTheRoutesError) {
  const RouteCase& c = GetParam();
  TemporaryDirectory home;
  const std::string socket = (home.path() / "nobody.sock").string();
  std::vector<std::string> options;
  for (const std::string& option : c.options)
    options.push_back(option == "{socket}" ? socket : option);
  MCPSession session(options, home);
  session.initialize();
  const Json result = session.call("get_status");
  std::string message = c.message;
  if (const auto at = message.find("{socket}"); at != std::string::npos) {
    // 8 is the length of "{socket}". Only the first occurrence is replaced.
    message.replace(at, 8, socket);
  }
  EXPECT_EQ(result["isError"], true) << result.dump();
  EXPECT_EQ(result["structuredContent"]["error"]["code"], c.code) << result.dump();
  EXPECT_EQ(result["structuredContent"]["error"]["message"], message);
  EXPECT_EQ(result["content"][0]["text"], message);
  EXPECT_EQ(session.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Options, MCPCommandRoute,
    ::testing::Values(
        RouteCase{"NoLaunch", {"--no-launch"}, "appUnavailable", "ORVANE Ruzezuv 没有运行"},
        RouteCase{"SocketWithNobodyListening",
                  {"--socket", "{socket}"},
                  "appUnavailable",
                  "ORVANE Ruzezuv 没有运行（socket：{socket}）"},
        RouteCase{
            "ViaAppInSimulation", {"--via-app"}, "clientError", "模拟模式下不启动 ORVANE Ruzezuv"}),
    [](const auto& info) { return std::string(info.param.name); });

// With --direct, the call succeeds even though --socket names a path nobody listens on.
TEST(MCPCommand, DirectWinsOverSocket) {
  TemporaryDirectory home;
  MCPSession session({"--direct", "--socket", (home.path() / "nobody.sock").string()}, home);
  session.initialize();
  const Json keyboards = session.call("list_keyboards");
  EXPECT_FALSE(keyboards.contains("isError")) << keyboards.dump();
  EXPECT_EQ(session.finish(), 0);
}

// The route is chosen again for each call. The first call runs direct, then an application appears
// on the default socket and the next call goes through it.
TEST(MCPCommand, EachCallProbesForTheApplicationAnew) {
  TemporaryDirectory home;
  MCPSession session({}, home);
  session.initialize();
  const Json direct = session.call("get_status");
  ASSERT_FALSE(direct.contains("isError")) << direct.dump();

  // The application starts while the server runs; the next call goes through it.
  std::mutex mutex;
  std::vector<ControlRequest> received;
  ControlResult answer;
  answer.message = "来自 App";
  // The socket lives in ORVANE_DATA_DIR, which must exist before the server can bind there.
  std::filesystem::create_directories(home.path() / "data");
  ControlSocketServer application(
      (home.path() / "data" / "control.sock").string(),
      [&](const ControlRequest& request, const ControlSocketServer::Respond& respond,
          std::stop_token) {
        {
          // The handler runs on the server's threads, so `received` is guarded by `mutex`.
          std::lock_guard lock(mutex);
          received.push_back(request);
        }
        respond(ControlResponse::success(request.id, answer));
      });
  application.start();
  const Json battery = session.call("get_battery");
  EXPECT_EQ(battery["content"][0]["text"], "来自 App") << battery.dump();
  EXPECT_EQ(session.finish(), 0);
  // Locked again because `received` was written on the server's thread.
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, ControlMethod::battery);
  // The application sees the request tagged with client "mcp".
  EXPECT_EQ(received[0].client, std::optional<std::string>("mcp"));
}

// Every tool with valid arguments, on the tool's own simulated keyboard and
// through a running application (a stand-in serving the default socket).
TEST(MCPCommand, EveryToolOnBothRoutes) {
  struct ToolCall {
    const char* tool;
    Json arguments;
  };
  // The nine tools with valid arguments, in the same order as tools/list.
  const std::vector<ToolCall> calls = {
      {"list_keyboards", Json::object()},
      {"get_status", Json::object()},
      {"get_battery", Json::object()},
      {"list_lighting_effects", Json::object()},
      {"list_presets", Json::object()},
      {"switch_profile", {{"profile", 3}}},
      {"set_lighting", {{"brightness", 2}, {"speed", 4}, {"color", "#FF7200"}}},
      {"set_sleep_timers", {{"sleep_seconds", 120}, {"deep_sleep_minutes", 20}}},
      {"apply_preset", {{"preset", "夜间"}, {"profile", 1}}},
  };
  ProfileSettings night;
  night.effect = 1;
  night.brightness = 1;
  // Two passes, each with a fresh home directory, so neither route sees state left by the other.
  for (const bool viaApp : {false, true}) {
    SCOPED_TRACE(viaApp ? "via the application" : "direct");
    TemporaryDirectory home;
    std::filesystem::create_directories(home.path() / "data");
    std::unique_ptr<testing::ApplicationStandIn> app;
    // The application pass serves the default socket and holds the preset itself. The direct pass
    // saves the preset to the file store at home/presets, which ORVANE_PRESET_DIR points the child
    // to.
    if (viaApp) {
      app = std::make_unique<testing::ApplicationStandIn>(testing::ApplicationStandIn::Options{
          .socket = (home.path() / "data" / "control.sock").string()});
      app->addPreset("夜间", std::nullopt, night);
    } else {
      FileProfilePresetStore(home.path() / "presets", Diagnostics::disabled())
          .save(ProfilePreset(UUID::random(), "夜间",
                              std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)),
                              std::nullopt, night));
    }
    MCPSession session({viaApp ? "--no-launch" : "--direct"}, home,
                       [&](EnvironmentVariables& environment) {
                         environment["ORVANE_PRESET_DIR"] = (home.path() / "presets").string();
                       });
    session.initialize();
    for (const auto& call : calls) {
      const Json result = session.call(call.tool, call.arguments);
      EXPECT_FALSE(result.contains("isError")) << call.tool << ": " << result.dump();
      EXPECT_TRUE(result.contains("structuredContent")) << call.tool << ": " << result.dump();
    }
    // Trace: switch_profile 3 made profile 3 active, so set_lighting and set_sleep_timers, having
    // no profile argument, wrote into profile 3. apply_preset named profile 1 and gave it
    // brightness 1.
    if (app) {
      // The writes reached the application's keyboard.
      EXPECT_EQ(app->status().activeProfile, 3);
      const auto active = app->profile(3);
      EXPECT_EQ(active.brightness, 2);
      EXPECT_EQ(active.speed, 4);
      EXPECT_EQ(active.color, "#FF7200");
      EXPECT_EQ(active.sleepSeconds, 120);
      EXPECT_EQ(active.deepSleepMinutes, 20);
      EXPECT_EQ(app->profile(1).brightness, 1);
    }
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.errorOutput(), "");
  }
}

// Conflicting options end the child with status 2 before anything is served. Nothing is written to
// standard output, and standard error names the three options.
TEST(MCPCommand, ConflictingOptionsAreRefusedBeforeServing) {
  TemporaryDirectory home;
  MCPSession session({"--via-app", "--direct"}, home);
  std::string rest;
  EXPECT_EQ(session.finish(&rest), 2);
  EXPECT_EQ(rest, "");
  EXPECT_NE(session.errorOutput().find("--via-app、--direct、--no-launch 只能选一个"),
            std::string::npos);
}

// The child's standard output is closed before the ping is written. Answering fails, and the
// server still exits with status 0.
TEST(MCPCommand, ClosedOutputEndsTheServerWithStatusZero) {
  TemporaryDirectory home;
  ChildProcess process(MCPSession::arguments({}), MCPSession::environment(home, {}),
                       home.path() / "stderr.txt");
  // Closes the test's end of the child's output pipe.
  process.closeOutput();
  // The input stays open: only the failed write of the answer ends the session.
  process.writeLine(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(process.wait(), 0);
}

// An application that has hung: it takes every request and answers only
// battery ones; the others are held until their connection closes.
class HungApplication {
 public:
  // The server starts at construction, and handle() runs on its threads.
  explicit HungApplication(const std::string& socket)
      : server_(socket,
                [this](const ControlRequest& request, const ControlSocketServer::Respond& respond,
                       std::stop_token stop) { handle(request, respond, stop); }) {
    server_.start();
  }

  // Blocks until at least `count` non-battery requests are being held.
  void waitForHeld(int count) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return held_ >= count; });
  }

 private:
  void handle(const ControlRequest& request, const ControlSocketServer::Respond& respond,
              const std::stop_token& stop) {
    if (request.method == ControlMethod::battery) {
      ControlResult answer;
      answer.message = "来自 App";
      respond(ControlResponse::success(request.id, answer));
      return;
    }
    std::unique_lock lock(mutex_);
    ++held_;
    condition_.notify_all();
    // The predicate never holds, so this returns only once `stop` is requested, that is, when the
    // connection closes. No response is ever sent.
    condition_.wait(lock, stop, [] { return false; });
  }

  // server_ is declared last, so it is destroyed first. That stops held handlers before the mutex
  // and condition they wait on are destroyed.
  std::mutex mutex_;
  std::condition_variable_any condition_;
  int held_ = 0;
  ControlSocketServer server_;
};

// Trace: calls 1 to 4 are held by the application, then all four are cancelled. Call 5 must still
// be answered within 10 seconds. Call 6 is held and cancelled just before input closes, and the
// child must exit 0 within 10 seconds having written nothing more.
TEST(MCPCommand, CallsCancelledOnAHungApplicationHoldNeitherTheNextCallNorTheExit) {
  using namespace std::chrono_literals;
  TemporaryDirectory home;
  const std::string socket = (home.path() / "app.sock").string();
  HungApplication application(socket);
  ChildProcess process(MCPSession::arguments({"--socket", socket}),
                       MCPSession::environment(home, {}), home.path() / "stderr.txt");
  for (int id = 1; id <= 4; ++id) process.writeLine(toolCall(id, "get_status"));
  // Waiting ensures the application holds all four calls before they are cancelled.
  application.waitForHeld(4);
  for (int id = 1; id <= 4; ++id) process.writeLine(cancellation(id));
  // Far sooner than the calls' 20-second time-out; the cancelled calls answer nothing.
  process.writeLine(toolCall(5, "get_battery"));
  const auto answer = process.readLine(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(parseJson(*answer)["id"], 5) << *answer;
  EXPECT_EQ(parseJson(*answer)["result"]["content"][0]["text"], "来自 App") << *answer;

  // The input ends while a cancelled call is still held by the application.
  process.writeLine(toolCall(6, "get_status"));
  application.waitForHeld(5);
  process.writeLine(cancellation(6));
  process.closeInput();
  // waitFor returns a status only if the child exits within the limit, so a hang fails the test
  // instead of blocking it.
  EXPECT_EQ(process.waitFor(10s), std::optional<int>(0));
  EXPECT_EQ(process.readRest(), "");
}

// Three calls are written before input closes, with no waiting between them. Every one must be
// answered before the exit.
TEST(MCPCommand, RequestsSentBeforeTheInputEndsAreAllAnswered) {
  TemporaryDirectory home;
  ChildProcess process(MCPSession::arguments({}), MCPSession::environment(home, {}),
                       home.path() / "stderr.txt");
  for (int id = 1; id <= 3; ++id) {
    process.writeLine(writeJson(Json{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"method", "tools/call"},
                                     {"params", {{"name", "get_battery"}}}}));
  }
  process.closeInput();
  const std::string output = process.readRest();
  EXPECT_EQ(process.wait(), 0);
  int answers = 0;
  // Output is split on newlines, and each complete line must be an answer with a result. Text
  // after the last newline is not counted.
  for (std::size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const Json answer = parseJson(std::string_view(output).substr(start, end - start));
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    ++answers;
  }
  EXPECT_EQ(answers, 3);
}

#endif

}  // namespace
}  // namespace orvane
