#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <QDBusConnection>
#include <QString>

extern char** environ;

namespace orvane::testing {

// A session bus of the test's own: `dbus-daemon --session` started on
// construction, its address read from its standard output, and ended (by
// its process ID) on destruction. Nothing reaches the user's session bus.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    const char* program = ORVANE_DBUS_DAEMON;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
    const int spawned = ::posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
      ::close(pipe[0]);
      throw std::runtime_error("dbus-daemon did not start");
    }
    address_ = readLine(pipe[0]);
    ::close(pipe[0]);
    if (address_.isEmpty()) {
      stop();
      throw std::runtime_error("dbus-daemon printed no address");
    }
  }
  ~PrivateSessionBus() { stop(); }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const QString& address() const { return address_; }

  // A new connection to the bus under a name of the process's own.
  QDBusConnection connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  // The first line the daemon writes, waiting at most ten seconds.
  static QString readLine(int fd) {
    std::string line;
    char c = 0;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, 10'000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return QString::fromStdString(line);
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  QString address_;
};

// The bus of this test process, which main() holds for the whole run
// (ProcessSessionBus).
inline std::unique_ptr<PrivateSessionBus>& processSessionBus() {
  static std::unique_ptr<PrivateSessionBus> bus;
  return bus;
}
inline const PrivateSessionBus& sessionBus() { return *processSessionBus(); }

// Starts the process's bus and makes it what asks for "the session bus"
// reaches; ends it on destruction. Made in main() before the tests run.
class ProcessSessionBus {
 public:
  ProcessSessionBus() {
    processSessionBus() = std::make_unique<PrivateSessionBus>();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus().address().toStdString().c_str(), 1);
  }
  ~ProcessSessionBus() { processSessionBus().reset(); }
  ProcessSessionBus(const ProcessSessionBus&) = delete;
  ProcessSessionBus& operator=(const ProcessSessionBus&) = delete;
};

}  // namespace orvane::testing
