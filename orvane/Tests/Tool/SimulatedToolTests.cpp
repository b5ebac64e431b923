/*
 * Runs the built tool as a separate process for each command, with every environment built by
 * isolatedEnvironment under one TemporaryDirectory. The simulation name passed there ("tarok75",
 * "denied", "wireless") sets which simulated keyboard the tool sees. Each test checks the exit
 * status and looks for expected pieces in the captured standard output and error. Where `--json`
 * is given, the output is also parsed into a ControlResult. Runs that share a directory also share
 * ORVANE_DATA_DIR, so state written by one process is seen by the next.
 */
#include <gtest/gtest.h>

#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "ToolTestSupport.hpp"

// The built tool against the simulated keyboard over the direct route, every
// file it writes kept in a temporary directory.
namespace orvane {
namespace {

using testing::contains;
using testing::isolatedEnvironment;
using testing::runBinary;
using testing::TemporaryDirectory;

// Each case must exit 0 with an empty standard error, and its output must contain every listed
// piece in any order. A piece is not required to be the whole output.
TEST(SimulatedToolTest, ReadingCommandsInTextAndJSON) {
  TemporaryDirectory directory;
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> pieces;  // in standard output
  };
  const Case cases[] = {
      {{"status"},
       {"ORVANE QV TAROK 75 · 电量 95%（充电中）", "\n\n  配置 1：", "\n* 配置 2：",
        "\n  配置 3："}},
      {{"keyboards"}, {"046A:01E2@03100000  ORVANE QV TAROK 75  USB  固件 0.1.1.7\n"}},
      {{"battery"}, {"95%"}},
      {{"effects"}, {"ORVANE QV TAROK 75 的灯效：\n  ", "（Breathing）"}},
      {{"presets"}, {"还没有保存灯光预设\n"}},
  };
  for (const auto& c : cases) {
    const auto run = runBinary(c.arguments, environment);
    // Streaming `arguments[0]` names the failing command, because all cases share this one loop.
    EXPECT_EQ(run.status, 0) << c.arguments[0] << "\n" << run.error;
    EXPECT_EQ(run.error, "") << c.arguments[0];
    for (const auto& piece : c.pieces) {
      EXPECT_TRUE(contains(run.output, piece)) << c.arguments[0] << " lacks " << piece << "\n"
                                               << run.output;
    }
  }

  // The JSON output is decoded as a ControlResult and also checked as raw text. The raw check pins
  // the `"key" : value` spacing that the parsed form cannot show.
  const auto json = runBinary({"status", "--json"}, environment);
  ASSERT_EQ(json.status, 0) << json.error;
  const auto result = json::as<ControlResult>(parseJson(json.output));
  // ASSERT rather than EXPECT: the lines below dereference `status` and must not run when it is
  // absent.
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.status->keyboard.id, "046A:01E2@03100000");
  EXPECT_EQ(result.status->activeProfile, 2);
  EXPECT_TRUE(contains(json.output, "\"activeProfile\" : 2"));

  const auto keyboards = runBinary({"keyboards", "--json"}, environment);
  ASSERT_EQ(keyboards.status, 0);
  EXPECT_EQ(json::as<ControlResult>(parseJson(keyboards.output)).keyboards->size(), 1u);
}

// Every run uses one environment, so all three processes share the same ORVANE_DATA_DIR. That
// shared directory is the only way the change made by `set` can reach `status`.
TEST(SimulatedToolTest, ChangesAreSeenByTheNextProcess) {
  TemporaryDirectory directory;
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");
  const auto set =
      runBinary({"set", "--brightness", "低", "--effect", "呼吸", "-p", "1"}, environment);
  EXPECT_EQ(set.status, 0) << set.error;
  EXPECT_TRUE(contains(set.output, "配置 1")) << set.output;

  // Only the presence of a `message` key is checked, not its text.
  const auto profile = runBinary({"profile", "1", "--json"}, environment);
  EXPECT_EQ(profile.status, 0) << profile.error;
  EXPECT_TRUE(contains(profile.output, "\"message\" : ")) << profile.output;

  const auto status = runBinary({"status"}, environment);
  EXPECT_EQ(status.status, 0) << status.error;
  // The first test shows profile 2 active ("* 配置 2", activeProfile 2). Here the asterisk must have
  // moved to profile 1 after `profile 1`, with the effect and brightness that `set` wrote.
  EXPECT_TRUE(contains(status.output, "\n* 配置 1：呼吸 · 亮度 1/4")) << status.output;
}

TEST(SimulatedToolTest, RefusalsAndRouteFailures) {
  TemporaryDirectory directory;
  const auto environment = isolatedEnvironment(directory.path(), "tarok75");
  // Same directory, but the "denied" simulation; its cases expect the access-denied error in text
  // and JSON.
  auto denied = isolatedEnvironment(directory.path(), "denied");
  auto noDataDirectory = isolatedEnvironment(directory.path(), "tarok75");
  // Without ORVANE_DATA_DIR the simulation cannot share state, which the "no launch" case below
  // relies on.
  noDataDirectory.erase("ORVANE_DATA_DIR");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    // Refers to one of the three environments above, which live until the loop ends.
    const EnvironmentVariables& environment;
    int status;
    // An empty expectation matches anything, because `find("")` returns 0.
    std::string output;  // contained
    std::string error;   // contained
  };
  const Case cases[] = {
      {"speed out of range", {"set", "--speed", "9"}, environment, 4, "", "错误："},
      {"unknown preset", {"preset", "apply", "没有这个"}, environment, 4, "", "错误："},
      {"unknown preset json",
       {"preset", "apply", "没有这个", "--json"},
       environment,
       4,
       "\"code\" : \"presetNotFound\"",
       ""},
      {"profile out of range", {"profile", "4"}, environment, 4, "", "错误："},
      {"access denied", {"status"}, denied, 4, "", "错误：没有「输入监控」权限："},
      {"access denied json", {"battery", "--json"}, denied, 4, "\"code\" : \"accessDenied\"", ""},
      {"no launch in simulation",
       {"status", "--no-launch"},
       noDataDirectory,
       3,
       "",
       "错误：ORVANE Ruzezuv 没有运行\n"},
      {"via app in simulation",
       {"status", "--via-app"},
       environment,
       1,
       "",
       "错误：模拟模式下不启动 ORVANE Ruzezuv\n"},
      {"socket where nobody listens",
       {"status", "--socket", directory.file("none.sock")},
       environment,
       3,
       "",
       "ORVANE Ruzezuv 没有运行（socket："},
  };
  for (const auto& c : cases) {
    const auto run = runBinary(c.arguments, c.environment);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output << run.error;
    EXPECT_TRUE(contains(run.output, c.output)) << c.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.error, c.error)) << c.name << "\n" << run.error;
    // A case that expects JSON output also requires an empty standard error: the failure must be
    // reported only in the output.
    if (!c.output.empty()) {
      EXPECT_EQ(run.error, "") << c.name;
    }
  }
}

TEST(SimulatedToolTest, ASimulationWithoutADataDirectoryLeavesNothingBehind) {
  // Its data directory is the process's own, under the temporary directory:
  // nothing in it could ever reach another process.
  TemporaryDirectory directory;
  auto environment = isolatedEnvironment(directory.path(), "tarok75");
  // Same removal as in the refusals test, but here every command must still succeed.
  environment.erase("ORVANE_DATA_DIR");
  const std::vector<std::vector<std::string>> commands = {
      {"status"}, {"set", "--brightness", "低"}, {"profile", "1"}, {"presets"}};
  for (const auto& arguments : commands) {
    const auto run = runBinary(arguments, environment);
    EXPECT_EQ(run.status, 0) << arguments[0] << "\n" << run.error;
  }
  // TMPDIR points at this directory, so a leftover simulation folder would appear here. The
  // iterator is not recursive, so only top-level entries are checked.
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("OrvaneRuzezuv-Simulation-"))
        << entry.path();
  }
}

TEST(SimulatedToolTest, VersionAndDoctorOnTheDirectRoute) {
  TemporaryDirectory directory;
  // The "wireless" simulation; `doctor` must report that name back.
  const auto environment = isolatedEnvironment(directory.path(), "wireless");
  const auto version = runBinary({"version"}, environment);
  EXPECT_EQ(version.status, 0) << version.error;
  EXPECT_TRUE(contains(version.output, "，控制协议 v1 · 直接连接键盘（ORVANE Ruzezuv 没在运行）\n"))
      << version.output;
  const auto doctor = runBinary({"doctor"}, environment);
  EXPECT_EQ(doctor.status, 0) << doctor.error;
  EXPECT_TRUE(contains(doctor.output, "路径：直接连接键盘（ORVANE Ruzezuv 没在运行）\n"));
  EXPECT_TRUE(contains(doctor.output, "\n输入监控：已允许\n"));
  EXPECT_TRUE(contains(doctor.output, "\n模拟键盘：wireless\n"));
}

}  // namespace
}  // namespace orvane
