#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>

#include "OrvanePosix/Files.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "Output/CLIError.hpp"
#include "Route/AppLauncher.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

TEST(AppLauncherTest, StartsTheApplicationBesideTheTool) {
  TemporaryDirectory directory;
  const auto record = directory.path() / "record";
  const auto application = directory.path() / "OrvaneRuzezuv";
  // Records its arguments, whether it leads a session of its own and where
  // its standard streams go; written under another name, then renamed, so
  // that the test never reads half a record.
  std::ofstream(application)
      << "#!/bin/sh\n"
         "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
         "{ echo \"$@\"; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo leader; "
         "echo \"$streams\"; } > '"
      << record.string() << ".part' && mv '" << record.string() << ".part' '" << record.string()
      << "'\n";
  ::chmod(application.c_str(), 0755);

  AppLauncher::launch(directory.path() / "orvane");
  // The application runs on its own; wait (bounded) for its record.
  EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(record); }));
  EXPECT_EQ(testing::readFile(record), "--background\nleader\n/dev/null\n/dev/null\n/dev/null\n");
}

TEST(AppLauncherTest, TheApplicationIsNoChildOfTheTool) {
  TemporaryDirectory directory;
  const auto record = directory.path() / "pid";
  const auto application = directory.path() / "OrvaneRuzezuv";
  // Records its process ID and ends at once, as a second instance does.
  std::ofstream(application) << "#!/bin/sh\necho $$ > '" << record.string() << ".part' && mv '"
                             << record.string() << ".part' '" << record.string() << "'\n";
  ::chmod(application.c_str(), 0755);

  AppLauncher::launch(directory.path() / "orvane");
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(record); }));
  const pid_t pid = std::stoi(testing::readFile(record));
  // Not the tool's to reap: a child that ended would stay a zombie for as
  // long as the tool (an MCP server, say) runs.
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(AppLauncherTest, MissingApplication) {
  TemporaryDirectory directory;
  try {
    AppLauncher::launch(directory.path() / "orvane");
    FAIL() << "launched";
  } catch (const CLIError& error) {
    EXPECT_EQ(error, CLIError::appUnavailable(
                         "找不到 ORVANE Ruzezuv：" + (directory.path() / "OrvaneRuzezuv").string() +
                         " 不存在；它应与 orvane 一起安装在 " + directory.path().string() + "/"));
  }
  EXPECT_THROW(AppLauncher::launch(std::nullopt), CLIError);

  // There, but not a program that can run: the start itself reports it.
  std::ofstream(directory.path() / "OrvaneRuzezuv") << "not a program\n";
  ::chmod((directory.path() / "OrvaneRuzezuv").c_str(), 0644);
  try {
    AppLauncher::launch(directory.path() / "orvane");
    FAIL() << "launched";
  } catch (const CLIError& error) {
    EXPECT_EQ(error,
              CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：" + systemErrorText(EACCES)));
  }
  EXPECT_EQ(AppLauncher::applicationPath(std::filesystem::path("/usr/lib/orvane-ruzezuv/orvane")),
            std::filesystem::path("/usr/lib/orvane-ruzezuv/OrvaneRuzezuv"));
}

TEST(AppLauncherTest, WaitForAppRetriesThenGivesUp) {
  int attempts = 0;
  std::vector<std::chrono::milliseconds> sleeps;
  auto sleep = [&sleeps](std::chrono::milliseconds pause) { sleeps.push_back(pause); };
  auto neverThere = [&attempts]() -> std::unique_ptr<ControlClient> {
    ++attempts;
    throw ControlClientError::unavailable();
  };
  try {
    AppLauncher::waitForApp(neverThere, 100, std::chrono::milliseconds(100), sleep);
    FAIL() << "connected";
  } catch (const CLIError& error) {
    EXPECT_EQ(error, CLIError::appUnavailable("已启动 ORVANE Ruzezuv，但 10 秒内没有响应"));
  }
  EXPECT_EQ(attempts, 100);
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(100, std::chrono::milliseconds(100)));

  attempts = 0;
  auto thirdTime = [&attempts]() -> std::unique_ptr<ControlClient> {
    if (++attempts < 3) throw ControlClientError::notASocket("/x");
    return nullptr;
  };
  EXPECT_NO_THROW(AppLauncher::waitForApp(thirdTime, 100, std::chrono::milliseconds(100), sleep));
  EXPECT_EQ(attempts, 3);
}

}  // namespace
}  // namespace orvane
