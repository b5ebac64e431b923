/*
 * Runs the tool in process, with its live route dependencies, against a control socket server that
 * plays the running application. FakeApplication owns a temporary directory, the socket path in it
 * and the server. It records every request it receives under a mutex and passes each one to a
 * test's handler, which answers through the server's respond callback. runLive captures the exit
 * status and both output streams of one command, so each test can check what reached the socket
 * and what the tool printed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "ToolTestSupport.hpp"

// The route through a running application, played by a control socket
// server in the test process with a small handler.
namespace orvane {
namespace {

using testing::runTool;
using testing::TemporaryDirectory;

// Members are built in declaration order, so directory and path exist before server is built from
// path. server is declared last for that reason, and is therefore also destroyed first.
struct FakeApplication {
  using Answer = std::function<void(const ControlRequest&, const ControlSocketServer::Respond&)>;

  explicit FakeApplication(Answer answer)
      : server(path, [this, answer = std::move(answer)](const ControlRequest& request,
                                                        const ControlSocketServer::Respond& respond,
                                                        std::stop_token) {
          {
            // The request is recorded before the answer is sent, so received() already holds it
            // once the tool has its reply. The answer runs outside the lock, so a handler that
            // blocks does not stall received().
            std::lock_guard lock(mutex);
            requests.push_back(request);
          }
          answer(request, respond);
        }) {
    server.start();
  }

  // Returns a copy taken under the lock, since the server's handler may still be appending.
  std::vector<ControlRequest> received() {
    std::lock_guard lock(mutex);
    return requests;
  }

  TemporaryDirectory directory;
  std::string path = directory.file("control.sock");
  std::mutex mutex;
  std::vector<ControlRequest> requests;
  ControlSocketServer server;
};

// Standard input is empty and both output streams are string streams, so a run's text can be
// compared whole.
testing::Run runLive(const std::vector<std::string>& arguments,
                     EnvironmentVariables environment = {}) {
  std::istringstream input;
  std::ostringstream output, error;
  ToolContext context{std::move(environment), input, output, error, std::nullopt};
  testing::Run run;
  run.status = runOrvane(arguments, context, RouteDependencies::live(context));
  run.output = output.str();
  run.error = error.str();
  return run;
}

TEST(ApplicationRouteTest, RequestsGoThroughTheSocket) {
  ControlResult status;
  status.status = ControlStatus{};
  status.status->summary = "来自 App";
  FakeApplication app(
      [&](const ControlRequest& request, const ControlSocketServer::Respond& respond) {
        // A stale answer with another identifier comes first and is skipped.
        respond(ControlResponse::success(request.id + 100, ControlResult{}));
        respond(ControlResponse::success(request.id, status));
      });
  // The run with the option and the run with ORVANE_CONTROL_SOCKET reach the same server. That
  // gives two recorded requests, and the first is checked field by field.
  const auto run = runLive({"status", "--socket", app.path});
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(run.output, "来自 App\n");
  const auto viaVariable = runLive({"status"}, {{"ORVANE_CONTROL_SOCKET", app.path}});
  EXPECT_EQ(viaVariable.output, "来自 App\n");

  const auto requests = app.received();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, ControlMethod::status);
  EXPECT_EQ(requests[0].params, ControlParams{});
  EXPECT_EQ(requests[0].client, std::optional<std::string>("cli"));
}

TEST(ApplicationRouteTest, RefusalsKeepTheServiceCodeAndCandidates) {
  const ControlFailure ambiguous(
      "ambiguousKeyboard", "连接了多把键盘，请用 --keyboard 指定",
      std::vector<ControlKeyboard>{{"046A:01E2@03100000", "甲", {}, "USB", "0.1.1.7", true},
                                   {"046A:01E2@03200000", "乙", {}, "USB", "0.1.1.7", true}});
  FakeApplication app(
      [&](const ControlRequest& request, const ControlSocketServer::Respond& respond) {
        // Battery gets a failure under id 0; every other method gets the refusal naming two
        // candidates.
        if (request.method == ControlMethod::battery) {
          // The server's answer to a line it could not read carries id 0.
          respond(ControlResponse::failure(0, ControlFailure("invalidRequest", "读不懂")));
          return;
        }
        respond(ControlResponse::failure(request.id, ambiguous));
      });
  const auto text = runLive({"status", "--socket", app.path});
  // Exit status 4 marks a refusal by the service. In text form the message and each candidate go
  // to standard error, each candidate as its identifier and name indented by two spaces.
  EXPECT_EQ(text.status, 4);
  EXPECT_EQ(text.output, "");
  EXPECT_EQ(text.error,
            "错误：连接了多把键盘，请用 --keyboard 指定\n  046A:01E2@03100000  甲\n"
            "  046A:01E2@03200000  乙\n");
  // With --json the refusal, with its code and candidates, goes to standard output, and standard
  // error stays empty.
  const auto json = runLive({"status", "--socket", app.path, "--json"});
  EXPECT_EQ(json.status, 4);
  EXPECT_EQ(json.error, "");
  EXPECT_NE(json.output.find("\"candidates\" : ["), std::string::npos) << json.output;
  EXPECT_NE(json.output.find("\"code\" : \"ambiguousKeyboard\""), std::string::npos);

  // An answer carrying id 0 instead of the request's id is still reported, with its own message,
  // as a refusal.
  const auto unreadable = runLive({"battery", "--socket", app.path});
  EXPECT_EQ(unreadable.status, 4);
  EXPECT_EQ(unreadable.error, "错误：读不懂\n");
}

TEST(ApplicationRouteTest,
     AnApplicationWithoutRoomRefusesAWatchAndLeavesTheDoctorOnTheDirectRoute) {
  // The application's socket in its default place, its only place held by a watch.
  TemporaryDirectory data(TemporaryDirectory::kSocketBase);
  const EnvironmentVariables environment{{"XDG_DATA_HOME", data.path().string()}};
  const std::string path = *SharedLocations(environment, std::nullopt).socketPath();
  ControlSocketServer::Options options;
  // At most one connection: once the watch below holds it, every other client is turned away.
  options.maxConnections = 1;
  ControlSocketServer server(
      path,
      [](const ControlRequest& request, const ControlSocketServer::Respond& respond,
         std::stop_token stop) {
        ControlResult acknowledged;
        acknowledged.message = "ack";
        respond(ControlResponse::success(request.id, acknowledged));
        // After acknowledging, the handler blocks until the server's stop token fires, because the
        // predicate never turns true. This keeps the watching connection taken for the whole test.
        std::mutex mutex;
        std::unique_lock lock(mutex);
        std::condition_variable_any().wait(lock, stop, [] { return false; });
      },
      options);
  server.start();
  // The watch is acknowledged before any command runs, so the single connection is held when the
  // tool connects.
  ControlClient watcher(path, std::chrono::seconds(5));
  watcher.send(ControlMethod::watch);
  ASSERT_TRUE(watcher.readResponse().ok);

  const std::string text =
      "ORVANE Ruzezuv 正在运行，但同时连接它的程序太多，这次没有执行，请稍后再试";
  // Commands read the answer as a refusal (status: through the built tool, in
  // the stand-in's tests); a watch too, though the answer is not its own.
  const auto watch = runLive({"watch"}, environment);
  EXPECT_EQ(watch.status, 4);
  EXPECT_EQ(watch.error, "错误：" + text + "\n");
  const auto json = runLive({"watch", "--json"}, environment);
  EXPECT_EQ(json.status, 4);
  // The JSON error here is one compact line.
  EXPECT_EQ(json.output,
            "{\"error\":{\"code\":\"tooManyConnections\",\"message\":\"" + text + "\"}}\n");
  // The doctor reports the route the next command would take without an
  // explicit socket (direct: the application did not answer), with the
  // refusal's own text as the problem; pinned to the socket, through it.
  const auto doctor = runLive({"doctor"}, environment);
  // The doctor exits 1 because it found a problem. Its JSON names the route direct and carries no
  // inputMonitoring entry.
  EXPECT_EQ(doctor.status, 1);
  EXPECT_TRUE(doctor.output.starts_with("路径：直接连接键盘（ORVANE Ruzezuv 没在运行）\n"))
      << doctor.output;
  EXPECT_TRUE(testing::contains(doctor.output, "\n问题：" + text + "\n")) << doctor.output;
  const auto doctorJson = runLive({"doctor", "--json"}, environment);
  EXPECT_EQ(doctorJson.status, 1);
  EXPECT_TRUE(testing::contains(doctorJson.output, "\"route\" : \"direct\"")) << doctorJson.output;
  EXPECT_FALSE(testing::contains(doctorJson.output, "inputMonitoring")) << doctorJson.output;
  const auto pinned = runLive({"doctor", "--no-launch"}, environment);
  EXPECT_EQ(pinned.status, 1);
  EXPECT_TRUE(pinned.output.starts_with("路径：经由 ORVANE Ruzezuv\n")) << pinned.output;
}

}  // namespace
}  // namespace orvane
