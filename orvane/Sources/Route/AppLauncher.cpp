#include "Route/AppLauncher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvanePosix/Files.hpp"
#include "Output/CLIError.hpp"

extern char** environ;

namespace orvane {

namespace {

// The grandchild: becomes the application. Between fork and exec only calls
// that are safe in the child of a threaded process; a failure is reported as
// its errno through `report`, which closes by itself when exec succeeds.
[[noreturn]] void becomeApplication(const char* program, char* const* arguments, int report) {
  int code = 0;
  if (::setsid() < 0) code = errno;
  for (int fd = 0; code == 0 && fd <= 2; ++fd) {
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      code = errno;
    } else if (opened != fd) {
      if (::dup2(opened, fd) < 0) code = errno;
      ::close(opened);
    }
  }
  if (code == 0) {
    ::execve(program, arguments, environ);
    code = errno;
  }
  [[maybe_unused]] auto written = ::write(report, &code, sizeof code);
  ::_exit(127);
}

// The two ends of the pipe that reports a failed start, closed however the
// launch ends.
struct LaunchPipe {
  int read = -1;
  int write = -1;
  ~LaunchPipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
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

  std::string program = application->string();
  std::string background(ControlProtocol::backgroundLaunchArgument);
  std::vector<char*> arguments{program.data(), background.data(), nullptr};
  const auto failed = [](int code) {
    return CLIError::appUnavailable("无法启动 ORVANE Ruzezuv：" + systemErrorText(code));
  };

  // The application is started by a short-lived child and so becomes no
  // child of the tool: it is the system's to reap when it ends, never a
  // zombie of a tool (an MCP server, say) that runs on.
  LaunchPipe pipe;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw failed(errno);
  pipe.read = ends[0];
  pipe.write = ends[1];
  if (pipe.write <= 2) {
    // It must survive the standard streams being put on /dev/null.
    const int moved = ::fcntl(pipe.write, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) throw failed(errno);
    ::close(std::exchange(pipe.write, moved));
  }
  const pid_t starter = ::fork();
  if (starter == 0) {
    const pid_t started = ::fork();
    if (started == 0) becomeApplication(program.c_str(), arguments.data(), pipe.write);
    const int code = started < 0 ? errno : 0;
    if (code != 0) {
      [[maybe_unused]] auto written = ::write(pipe.write, &code, sizeof code);
    }
    ::_exit(0);
  }
  if (starter < 0) throw failed(errno);
  ::close(std::exchange(pipe.write, -1));
  int code = 0;
  ssize_t count;
  do {
    count = ::read(pipe.read, &code, sizeof code);
  } while (count < 0 && errno == EINTR);
  int ended = 0;
  while (::waitpid(starter, &ended, 0) < 0 && errno == EINTR) {
  }
  if (count == static_cast<ssize_t>(sizeof code) && code != 0) throw failed(code);
}

std::unique_ptr<ControlClient> AppLauncher::waitForApp(const Connect& connect, int attempts,
                                                       std::chrono::milliseconds interval,
                                                       const Sleep& sleep) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (sleep) {
      sleep(interval);
    } else {
      sleepFor(interval, TaskContext::current().stopToken);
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
