#include "Route/AppLauncher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvanePosix/Files.hpp"
#include "Output/CLIError.hpp"

extern char** environ;

namespace orvane {

namespace {

// Owns the spawn attributes and file actions for the length of one spawn.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::optional<std::filesystem::path> AppLauncher::applicationPath(
    const std::optional<std::filesystem::path>& toolExecutable) {
  if (!toolExecutable || !toolExecutable->has_parent_path()) return std::nullopt;
  return toolExecutable->parent_path() / "OrvaneRuzezuv";
}

void AppLauncher::launch(const std::optional<std::filesystem::path>& toolExecutable) {
  const auto application = applicationPath(toolExecutable);
  if (!application) {
    throw CLIError::appUnavailable("找不到 ORVANE Ruzezuv：不知道 orvane 自己装在哪里");
  }
  struct stat status {};
  if (::stat(application->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throw CLIError::appUnavailable("找不到 ORVANE Ruzezuv：" + application->string() +
                                   " 不存在；它应与 orvane 一起安装在 " +
                                   application->parent_path().string() + "/");
  }

  SpawnSetup setup;
  int rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
  for (int fd = 0; rc == 0 && fd <= 2; ++fd) {
    rc = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                          fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  if (rc != 0) throw CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：" + systemErrorText(rc));

  std::string program = application->string();
  std::string background(ControlProtocol::backgroundLaunchArgument);
  std::vector<char*> arguments{program.data(), background.data(), nullptr};
  pid_t child = 0;
  rc = ::posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, arguments.data(),
                     environ);
  if (rc != 0) throw CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：" + systemErrorText(rc));
}

std::unique_ptr<ControlClient> AppLauncher::waitForApp(const Connect& connect, int attempts,
                                                       std::chrono::milliseconds interval,
                                                       const Sleep& sleep) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (sleep) {
      sleep(interval);
    } else {
      std::this_thread::sleep_for(interval);
    }
    try {
      return connect();
    } catch (const ControlClientError&) {
      // Not listening yet (or not yet a socket): try again.
    }
  }
  throw CLIError::appUnavailable("已启动 ORVANE Ruzezuv，但 10 秒内没有响应");
}

}  // namespace orvane
