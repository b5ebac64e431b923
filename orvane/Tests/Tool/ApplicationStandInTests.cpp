#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/StaleSocket.hpp"
#include "ToolTestSupport.hpp"

// The built tool against a stand-in for the running application: the control
// service over a simulated keyboard in this process, serving its socket, so
// that every command takes the application's route.
namespace orvane {
namespace {

using testing::ApplicationStandIn;
using testing::contains;
using testing::isolatedEnvironment;
using testing::runBinary;
using testing::TemporaryDirectory;

// Takes the arguments by value and appends to the copy, so one case's arguments serve both the
// text run and the JSON run.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(ApplicationStandInTest, EverySubcommandAnswersThroughTheApplication) {
  TemporaryDirectory directory;
  const std::string socket = directory.file("app.sock");
  ApplicationStandIn app({.socket = socket});
  ProfileSettings night;
  night.effect = 1;
  night.brightness = 2;
  night.speed = 2;
  const auto preset = app.addPreset("夜间", std::nullopt, night);
  // The tool's own simulated keyboard is a different one (wireless, 15%
  // battery): an answer from it would show.
  const auto environment = isolatedEnvironment(directory.path(), "wireless");

  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> text;  // in standard output
    std::vector<std::string> json;  // in standard output with --json
  };
  const Case cases[] = {
      {{"status"},
       {"ORVANE QV TAROK 75 · 电量 95%（充电中）", "\n* 配置 2："},
       {"\"activeProfile\" : 2", "\"summary\" : "}},
      {{"keyboards"},
       {"046A:01E2@03100000  ORVANE QV TAROK 75  USB  固件 0.1.1.7\n"},
       {"\"id\" : \"046A:01E2@03100000\""}},
      {{"battery"}, {"95%"}, {"95"}},
      {{"effects"}, {"ORVANE QV TAROK 75 的灯效：\n  ", "（Breathing）"}, {"\"Breathing\""}},
      {{"presets"},
       {"夜间  任何型号  " + preset.id.description() + "\n"},
       {"\"name\" : \"夜间\"", preset.id.description()}},
      {{"version"},
       {"）· ORVANE Ruzezuv 1.4.0 (140)，App 协议 v1\n"},
       {"\"app\" : \"1.4.0\"", "\"build\" : \"140\""}},
      {{"doctor"},
       {"路径：经由 ORVANE Ruzezuv\n", "\nORVANE Ruzezuv 1.4.0 (140)，协议 v1\n",
        "socket：" + socket + "\n"},
       {"\"route\" : \"viaApp\"", "1.4.0"}},
  };
  for (const auto& c : cases) {
    // Each command runs twice, in text form and with --json, and both runs must succeed with an
    // empty standard error.
    const auto text = runBinary(with(c.arguments, {"--socket", socket}), environment);
    EXPECT_EQ(text.status, 0) << c.arguments[0] << "\n" << text.error;
    EXPECT_EQ(text.error, "") << c.arguments[0];
    for (const auto& piece : c.text) {
      EXPECT_TRUE(contains(text.output, piece)) << c.arguments[0] << " lacks " << piece << "\n"
                                                << text.output;
    }
    const auto json = runBinary(with(c.arguments, {"--json", "--socket", socket}), environment);
    EXPECT_EQ(json.status, 0) << c.arguments[0] << " --json\n" << json.error;
    EXPECT_EQ(json.error, "") << c.arguments[0];
    // The JSON must parse as a whole before any piece is looked for.
    EXPECT_NO_THROW(parseJson(json.output)) << c.arguments[0] << "\n" << json.output;
    for (const auto& piece : c.json) {
      EXPECT_TRUE(contains(json.output, piece))
          << c.arguments[0] << " --json lacks " << piece << "\n"
          << json.output;
    }
  }
}

TEST(ApplicationStandInTest, ChangesLandOnTheApplicationsKeyboard) {
  TemporaryDirectory directory;
  const std::string socket = directory.file("app.sock");
  ApplicationStandIn app({.socket = socket});
  ProfileSettings night;
  night.effect = 1;
  night.brightness = 2;
  night.speed = 2;
  app.addPreset("夜间", std::nullopt, night);
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");
  // The write count before any command; the last check compares against it to show the commands
  // reached the hub.
  const auto writes = app.hub()->writeCount();

  const auto profile = runBinary({"profile", "1", "--socket", socket}, environment);
  EXPECT_EQ(profile.status, 0) << profile.error;
  EXPECT_EQ(app.status().activeProfile, 1);
  const auto profileJson = runBinary({"profile", "3", "--json", "--socket", socket}, environment);
  EXPECT_EQ(profileJson.status, 0) << profileJson.error;
  EXPECT_TRUE(contains(profileJson.output, "\"message\" : ")) << profileJson.output;
  EXPECT_EQ(app.status().activeProfile, 3);

  // The brightness and effect are given as words; the expected result on profile 1 is effect 呼吸 at
  // brightness level 1.
  const auto set =
      runBinary({"set", "--brightness", "低", "--effect", "呼吸", "-p", "1", "--socket", socket},
                environment);
  EXPECT_EQ(set.status, 0) << set.error;
  EXPECT_TRUE(contains(set.output, "配置 1")) << set.output;
  EXPECT_EQ(app.profile(1).effect, "呼吸");
  EXPECT_EQ(app.profile(1).brightness, 1);
  const auto setJson =
      runBinary({"set", "--speed", "5", "-p", "1", "--json", "--socket", socket}, environment);
  EXPECT_EQ(setJson.status, 0) << setJson.error;
  EXPECT_NO_THROW(parseJson(setJson.output)) << setJson.output;
  EXPECT_EQ(app.profile(1).speed, 5);

  // Applying the preset to profile 2 is checked through brightness 2 and speed 3 on that profile;
  // the JSON run gives no -p.
  const auto apply =
      runBinary({"preset", "apply", "夜间", "-p", "2", "--socket", socket}, environment);
  EXPECT_EQ(apply.status, 0) << apply.error;
  EXPECT_EQ(app.profile(2).brightness, 2);
  EXPECT_EQ(app.profile(2).speed, 3);
  const auto applyJson =
      runBinary({"preset", "apply", "夜间", "--json", "--socket", socket}, environment);
  EXPECT_EQ(applyJson.status, 0) << applyJson.error;
  EXPECT_NO_THROW(parseJson(applyJson.output)) << applyJson.output;
  EXPECT_GT(app.hub()->writeCount(), writes);
}

// The ways the tool finds the application: the default socket of its data
// directory, the socket variable, and the empty explicit socket that names none.
TEST(ApplicationStandInTest, FindsTheApplicationWhereTheEnvironmentPointsOnly) {
  TemporaryDirectory directory;
  const auto environment = isolatedEnvironment(directory.path(), "wireless");
  std::filesystem::create_directories(directory.path() / "simulation");
  const std::string defaultSocket = (directory.path() / "simulation" / "control.sock").string();
  ApplicationStandIn app({.socket = defaultSocket});

  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"battery"}, {"battery", "--no-launch"}, {"battery", "--via-app"}}) {
    const auto run = runBinary(arguments, environment);
    EXPECT_EQ(run.status, 0) << arguments.back() << "\n" << run.error;
    EXPECT_TRUE(contains(run.output, "95%（充电中）")) << arguments.back() << "\n" << run.output;
  }

  auto elsewhere = isolatedEnvironment(directory.path() / "other", "wireless");
  elsewhere["ORVANE_CONTROL_SOCKET"] = defaultSocket;
  const auto viaVariable = runBinary({"version"}, elsewhere);
  EXPECT_EQ(viaVariable.status, 0) << viaVariable.error;
  EXPECT_TRUE(contains(viaVariable.output, "ORVANE Ruzezuv 1.4.0 (140)")) << viaVariable.output;

  // The empty text is a socket of its own: neither the application on the
  // default socket nor the keyboard itself is tried.
  const auto writes = app.hub()->writeCount();
  // Exit status 3 means the application could not be reached.
  const auto empty = runBinary({"profile", "1", "--socket", ""}, environment);
  EXPECT_EQ(empty.status, 3) << empty.output << empty.error;
  EXPECT_EQ(empty.error, "错误：ORVANE Ruzezuv 没有运行（socket：）\n");
  // The unchanged write count, the active profile still on 2 and the absence of
  // simulated-keyboard.bin each rule out one way the command could have gone through anyway.
  EXPECT_EQ(app.hub()->writeCount(), writes);
  EXPECT_EQ(app.status().activeProfile, 2);
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "simulation" / "simulated-keyboard.bin"));
}

// With every connection it serves taken (by watches here), the application
// turns the next one away at once, and the tool says why in its own words
// rather than taking the close for an application gone.
TEST(ApplicationStandInTest, AtItsConnectionBoundTheApplicationTurnsTheToolAway) {
  TemporaryDirectory directory;
  const std::string socket = directory.file("app.sock");
  ApplicationStandIn app({.socket = socket});
  std::vector<ControlClient> watches;
  // Fills every slot that the default server options allow. Each watch is acknowledged before the
  // next is opened, so all of them are held when the tool runs.
  for (std::size_t index = 0; index < ControlSocketServer::Options{}.maxConnections; ++index) {
    watches.push_back(app.connect());
    watches.back().send(ControlMethod::watch);
    ASSERT_TRUE(watches.back().readResponse().ok) << index;
  }
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");

  const auto text = runBinary({"status", "--socket", socket}, environment);
  // Status 4, a refusal, rather than status 3 for an application gone; nothing appears on standard
  // output.
  EXPECT_EQ(text.status, 4);
  EXPECT_EQ(text.output, "");
  EXPECT_EQ(text.error,
            "错误：ORVANE Ruzezuv 正在运行，但同时连接它的程序太多，这次没有执行，请稍后再试\n");
  const auto json = runBinary({"status", "--json", "--socket", socket}, environment);
  EXPECT_EQ(json.status, 4);
  EXPECT_TRUE(contains(json.output, "\"code\" : \"tooManyConnections\"")) << json.output;
  EXPECT_TRUE(contains(json.output, "同时连接它的程序太多")) << json.output;

  // A connection given back is served again.
  watches.pop_back();
  ASSERT_TRUE(testing::eventually([&] {
    return app.server().connectionCount() < ControlSocketServer::Options{}.maxConnections;
  }));
  EXPECT_EQ(runBinary({"battery", "--socket", socket}, environment).status, 0);
}

TEST(ApplicationStandInTest, ExitStatuses) {
  TemporaryDirectory directory;
  const std::string socket = directory.file("app.sock");
  ApplicationStandIn app({.socket = socket});
  const std::string refusing = directory.file("refusing.sock");
  // refusing is left as a stale socket, so connecting to it is refused. regular is a plain file.
  // tooLong, with 120 characters in its name alone, is longer than a Unix socket address can hold.
  testing::leaveStaleSocket(refusing);
  const std::string regular = directory.file("regular");
  std::ofstream(regular) << "not a socket";
  const std::string tooLong = directory.file(std::string(120, 'x') + ".sock");
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");

  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> output;  // contained
    std::vector<std::string> error;   // contained
  };
  // Exit statuses by kind: 0 for success, and 1 for a client-side failure such as a bad socket
  // path or a doctor that found a problem. 2 is a usage error, shown with the command's usage
  // text. 3 means the application was not reachable, and 4 is a refusal by the service.
  const Case cases[] = {
      {"success", {"battery", "--socket", socket}, 0, {"95%"}, {}},
      {"not a socket",
       {"status", "--socket", regular},
       1,
       {},
       {"错误：" + regular + " 不是 socket，而是被别的文件占用"}},
      {"not a socket json",
       {"status", "--json", "--socket", regular},
       1,
       {"\"code\" : \"clientError\""},
       {}},
      {"path too long", {"battery", "--socket", tooLong}, 1, {}, {"错误：socket 路径过长："}},
      {"doctor finds no application",
       {"doctor", "--socket", refusing},
       1,
       {"路径：经由 ORVANE Ruzezuv\n", "问题：ORVANE Ruzezuv 没有运行（socket：" + refusing},
       {}},
      {"unknown option",
       {"status", "--bogus", "--socket", socket},
       2,
       {},
       {"--bogus", "Usage: orvane status"}},
      {"bad integer",
       {"profile", "zwei", "--socket", socket},
       2,
       {},
       {"zwei", "Usage: orvane profile"}},
      {"bad integer option",
       {"set", "--speed", "3.5", "--socket", socket},
       2,
       {},
       {"3.5", "Usage: orvane set"}},
      {"refused socket",
       {"status", "--socket", refusing},
       3,
       {},
       {"错误：ORVANE Ruzezuv 没有运行（socket：" + refusing + "）\n"}},
      {"refused socket json",
       {"keyboards", "--json", "--socket", refusing},
       3,
       {"\"code\" : \"appUnavailable\""},
       {}},
      {"no launch and no application",
       {"status", "--no-launch"},
       3,
       {},
       {"错误：ORVANE Ruzezuv 没有运行\n"}},
      {"unknown preset", {"preset", "apply", "没有这个", "--socket", socket}, 4, {}, {"错误："}},
      {"unknown preset json",
       {"preset", "apply", "没有这个", "--json", "--socket", socket},
       4,
       {"\"code\" : \"presetNotFound\""},
       {}},
      {"speed out of range", {"set", "--speed", "9", "--socket", socket}, 4, {}, {"错误："}},
      {"profile out of range", {"profile", "4", "--socket", socket}, 4, {}, {"错误："}},
  };
  for (const auto& c : cases) {
    const auto run = runBinary(c.arguments, environment);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.error;
    for (const auto& piece : c.output) {
      EXPECT_TRUE(contains(run.output, piece)) << c.name << " lacks " << piece << "\n"
                                               << run.output;
    }
    for (const auto& piece : c.error) {
      EXPECT_TRUE(contains(run.error, piece)) << c.name << " lacks " << piece << "\n" << run.error;
    }
    // A case that lists no pieces for a stream requires that stream to be empty.
    if (c.error.empty()) {
      EXPECT_EQ(run.error, "") << c.name;
    }
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "") << c.name;
    }
  }
  // No case changed the active profile: profile 4 and speed 9 were refused, and the other commands
  // either only read or failed before any change.
  EXPECT_EQ(app.status().activeProfile, 2);
}

}  // namespace
}  // namespace orvane
