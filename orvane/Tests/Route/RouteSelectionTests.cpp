/*
 * Checks the choices resolveCommandRoute makes between the application's socket, the direct route
 * to the keyboard, and launching the application. Every outside effect is replaced by a recording
 * hook. Each case sets the connection options, the environment variables, what connecting to each
 * path yields and whether a launch fails. The resolution then either returns a route, whose
 * directness and client name are checked, or throws a CLIError that must equal the expected one.
 * The ordered events must match in every case, so a step taken or skipped wrongly shows even when
 * the outcome agrees.
 */
#include <gtest/gtest.h>

#include "Output/CLIError.hpp"
#include "Route/RouteResolver.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

using testing::FakeService;

// What the resolution did, in order: "connect <path>", "direct", "launch",
// "wait <path>".
struct Recorder {
  // Filled by the hooks from recording() and compared whole, in order, with each case's expected
  // events.
  std::vector<std::string> events;
  // What connecting to each path does; a path not listed finds nobody.
  std::map<std::string, std::optional<ControlClientError>> sockets;
  std::optional<CLIError> launchFailure;
};

// Every hook logs its event first and then acts, so a hook that throws still leaves its event. The
// lambdas hold the recorder by reference, so the recorder must outlive the returned dependencies;
// the test builds both inside one pass of its loop.
RouteDependencies recording(Recorder& recorder, std::shared_ptr<LocalControl> direct) {
  RouteDependencies dependencies;
  dependencies.connect = [&recorder](const std::string& path, ControlClient::Timeout,
                                     const std::optional<std::string>&) {
    recorder.events.push_back("connect " + path);
    auto found = recorder.sockets.find(path);
    // A path with no entry fails as unavailable. An entry holding an error throws that error, and
    // an entry without one connects.
    if (found == recorder.sockets.end()) throw ControlClientError::unavailable();
    if (found->second) throw *found->second;
    return std::unique_ptr<ControlClient>();  // stands for a connected client
  };
  // The direct route always yields the control given to recording(), whatever locations it is
  // passed.
  dependencies.localControl = [&recorder, direct](const SharedLocations&) {
    recorder.events.push_back("direct");
    return direct;
  };
  dependencies.launchApp = [&recorder] {
    recorder.events.push_back("launch");
    // A launch succeeds unless the case set a failure; then it throws exactly that error.
    if (recorder.launchFailure) throw *recorder.launchFailure;
  };
  dependencies.waitForApp = [&recorder](const std::string& path, ControlClient::Timeout,
                                        const std::optional<std::string>&) {
    recorder.events.push_back("wait " + path);
    return std::unique_ptr<ControlClient>();
  };
  return dependencies;
}

TEST(RouteSelectionTest, Decisions) {
  const std::string data = "/tmp/orvane-route-test";
  // The default socket follows XDG_DATA_HOME. With data as above it is
  // /tmp/orvane-route-test/OrvaneRuzezuv/control.sock, and the cases expect the resolution to try
  // exactly that path.
  const std::string defaultSocket = data + "/OrvaneRuzezuv/control.sock";
  const EnvironmentVariables plain{{"XDG_DATA_HOME", data}};
  // When ORVANE_SIMULATION is set and ORVANE_DATA_DIR is given, the cases expect the socket
  // /tmp/sim/control.sock. Without ORVANE_DATA_DIR no socket is tried at all. An empty
  // ORVANE_SIMULATION behaves like no simulation.
  const EnvironmentVariables simulatingWithData{
      {"XDG_DATA_HOME", data}, {"ORVANE_SIMULATION", "1"}, {"ORVANE_DATA_DIR", "/tmp/sim"}};
  const EnvironmentVariables simulatingBare{{"XDG_DATA_HOME", data}, {"ORVANE_SIMULATION", "1"}};
  const EnvironmentVariables emptySimulation{{"XDG_DATA_HOME", data}, {"ORVANE_SIMULATION", ""}};
  const EnvironmentVariables socketVariable{{"XDG_DATA_HOME", data},
                                            {"ORVANE_CONTROL_SOCKET", "/tmp/env.sock"}};
  ConnectionOptions none;
  ConnectionOptions direct;
  direct.direct = true;
  ConnectionOptions directWithSocket = direct;
  directWithSocket.socket = "/tmp/x.sock";
  ConnectionOptions socket;
  socket.socket = "/tmp/x.sock";
  ConnectionOptions socketViaApp = socket;
  socketViaApp.viaApp = true;
  // An empty socket option still counts as an explicit socket: the empty path is tried, and the
  // resolution never falls back from it.
  ConnectionOptions emptySocket;
  emptySocket.socket = "";
  ConnectionOptions viaApp;
  viaApp.viaApp = true;
  ConnectionOptions noLaunch;
  noLaunch.noLaunch = true;

  using Sockets = std::map<std::string, std::optional<ControlClientError>>;
  // Each case is filled in field order, and trailing fields left out take their defaults. A case
  // with an error therefore keeps isDirect false, and isDirect is only checked when nothing is
  // thrown.
  struct Case {
    std::string name;
    ConnectionOptions options;
    EnvironmentVariables environment;
    Sockets sockets;
    std::optional<CLIError> launchFailure;
    std::vector<std::string> events;
    // Without an error: whether the route is direct.
    std::optional<CLIError> error;
    bool isDirect = false;
  };
  // In "app not running", connecting to the default socket finds nobody, so the events are connect
  // then direct, and the route is direct. With viaApp the same miss leads to connect, launch and
  // wait on that same path instead. A plain file at the default path (notASocket) ends in a failed
  // error with no direct fallback.
  const Case cases[] = {
      {"app running",
       none,
       plain,
       Sockets{{defaultSocket, std::nullopt}},
       {},
       {"connect " + defaultSocket},
       {},
       false},
      {"app not running", none, plain, {}, {}, {"connect " + defaultSocket, "direct"}, {}, true},
      {"direct first, socket not tried", directWithSocket, plain, {}, {}, {"direct"}, {}, true},
      {"direct", direct, plain, Sockets{{defaultSocket, std::nullopt}}, {}, {"direct"}, {}, true},
      {"no launch",
       noLaunch,
       plain,
       {},
       {},
       {"connect " + defaultSocket},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行")},
      {"explicit socket, nobody there",
       socket,
       plain,
       {},
       {},
       {"connect /tmp/x.sock"},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：/tmp/x.sock）")},
      {"explicit socket with via-app never launches",
       socketViaApp,
       plain,
       {},
       {},
       {"connect /tmp/x.sock"},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：/tmp/x.sock）")},
      {"explicit socket connects",
       socket,
       plain,
       Sockets{{"/tmp/x.sock", std::nullopt}},
       {},
       {"connect /tmp/x.sock"},
       {},
       false},
      {"empty explicit socket",
       emptySocket,
       plain,
       {},
       {},
       {"connect "},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：）")},
      {"socket variable",
       none,
       socketVariable,
       {},
       {},
       {"connect /tmp/env.sock"},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：/tmp/env.sock）")},
      {"option beats variable",
       socket,
       socketVariable,
       Sockets{{"/tmp/x.sock", std::nullopt}},
       {},
       {"connect /tmp/x.sock"},
       {},
       false},
      {"explicit socket too long",
       socket,
       plain,
       Sockets{{"/tmp/x.sock", ControlClientError::pathTooLong("/tmp/x.sock")}},
       {},
       {"connect /tmp/x.sock"},
       CLIError::failed("socket 路径过长：/tmp/x.sock")},
      {"file at the default path: no fallback",
       none,
       plain,
       Sockets{{defaultSocket, ControlClientError::notASocket(defaultSocket)}},
       {},
       {"connect " + defaultSocket},
       CLIError::failed(defaultSocket +
                        " 不是 socket，而是被别的文件占用；删除或换一个路径后重启 ORVANE Ruzezuv")},
      {"via app launches and waits",
       viaApp,
       plain,
       {},
       {},
       {"connect " + defaultSocket, "launch", "wait " + defaultSocket},
       {},
       false},
      {"via app launch fails",
       viaApp,
       plain,
       {},
       CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：x"),
       {"connect " + defaultSocket, "launch"},
       CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：x")},
      {"via app while simulating",
       viaApp,
       simulatingWithData,
       {},
       {},
       {"connect /tmp/sim/control.sock"},
       CLIError::failed("模拟模式下不启动 ORVANE Ruzezuv")},
      {"via app simulating without a socket",
       viaApp,
       simulatingBare,
       {},
       {},
       {},
       CLIError::appUnavailable("ORVANE Ruzezuv 没有运行")},
      {"simulating without a socket goes direct",
       none,
       simulatingBare,
       {},
       {},
       {"direct"},
       {},
       true},
      {"empty simulation is no simulation",
       viaApp,
       emptySimulation,
       {},
       {},
       {"connect " + defaultSocket, "launch", "wait " + defaultSocket},
       {},
       false},
  };
  // The fake service ignores every request; it only supplies a LocalControl for the direct route.
  FakeService service([](const ControlRequest&, const LocalControl::Send&) {});
  for (const auto& c : cases) {
    // A fresh recorder for each case, so events, sockets and launch failures never carry over.
    Recorder recorder;
    recorder.sockets = c.sockets;
    recorder.launchFailure = c.launchFailure;
    const auto dependencies = recording(recorder, service.control());
    try {
      // Every case resolves for the client name cli with a 20-second timeout, and a returned route
      // must carry that client name.
      CommandRoute route = resolveCommandRoute(c.options, "cli", std::chrono::seconds(20),
                                               c.environment, dependencies);
      // Reaching this line when the case expected an error fails the case.
      EXPECT_FALSE(c.error) << c.name;
      EXPECT_EQ(route.isDirect(), c.isDirect) << c.name;
      EXPECT_EQ(route.client, std::optional<std::string>("cli")) << c.name;
    } catch (const CLIError& error) {
      // A failed ASSERT here returns from the whole test, so the loop stops at the first case that
      // throws unexpectedly.
      ASSERT_TRUE(c.error) << c.name << ": " << error.message();
      EXPECT_EQ(error, *c.error) << c.name << ": " << error.message();
    }
    // Checked whether or not the case threw.
    EXPECT_EQ(recorder.events, c.events) << c.name;
  }
}

}  // namespace
}  // namespace orvane
