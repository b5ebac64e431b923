#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace orvane::testing {

// An X server of the test's own (Xvfb) with a screen of 1600 × 1000, on the
// first free display number, which it reports through a pipe
// (-displayfd); ended (by its process ID) on destruction.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& program) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reporting end under a fixed number, open in the server.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()),
                    const_cast<char*>("-displayfd"),
                    const_cast<char*>("3"),
                    const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),
                    const_cast<char*>("-screen"),
                    const_cast<char*>("0"),
                    const_cast<char*>("1600x1000x24"),
                    nullptr};
    const int spawned = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
      ::close(pipe[0]);
      throw std::runtime_error("Xvfb did not start");
    }
    std::string number;
    char c = 0;
    pollfd readable{pipe[0], POLLIN, 0};
    while (::poll(&readable, 1, 20'000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(pipe[0]);
    if (number.empty()) {
      stop();
      throw std::runtime_error("Xvfb reported no display");
    }
    name_ = ":" + number;
  }
  ~VirtualDisplay() { stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace orvane::testing
