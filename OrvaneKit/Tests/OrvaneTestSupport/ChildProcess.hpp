#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneControl/SharedLocations.hpp"

namespace orvane::testing {

// The full path of `program` on this process's PATH, if there is one.
std::optional<std::filesystem::path> findOnPath(const std::string& program);

// A program a test runs, with pipes on its standard input and output. The
// program is looked up on PATH unless its name holds a slash. The destructor
// kills and reaps a child still running.
class ChildProcess {
 public:
  struct Options {
    // This environment (with this process's sanitizer options); none: this
    // process's.
    std::optional<EnvironmentVariables> environment{};
    // Where its standard error goes; none: this process's standard error.
    std::optional<std::filesystem::path> errorFile{};
    // Standard input and output through pipes; otherwise on /dev/null.
    bool pipes = true;
  };

  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(std::vector<std::string> arguments, Options options);
  // In `environment`, standard error to `errorFile`.
  ChildProcess(std::vector<std::string> arguments, EnvironmentVariables environment,
               std::filesystem::path errorFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void writeLine(const std::string& line);
  // The next line of the child's output; none at its end.
  std::optional<std::string> readLine();
  // As readLine, but throws std::runtime_error when neither a line nor the
  // end comes within `limit` (a safety limit, so that a child that holds its
  // answer fails the test instead of hanging it).
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  // Everything the child still writes, up to its end.
  std::string readRest();
  // Closes the reading end of the child's output: its next write fails.
  void closeOutput();
  void closeInput();

  // The exit status, or 128 + the signal that ended it. Waits for the end.
  int wait();
  // The exit status once the child has ended; none while it runs.
  std::optional<int> exitStatusIfEnded();
  // As wait, but none when the child has not ended within `limit`.
  std::optional<int> waitFor(std::chrono::milliseconds limit);
  // Sends `signal` and waits for the end.
  int stop(int signal);
  // Sends `signal` and returns at once (nothing once the child is reaped).
  void signal(int signal);
  // The child's process ID; -1 once it is reaped.
  pid_t pid() const { return pid_; }
  // The content of the error file (empty without one).
  std::string errorOutput() const;

 private:
  int record(int status);

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int exitStatus_ = -1;
  std::string buffer_;
  std::optional<std::filesystem::path> errorFile_;
};

// What a program run to its end left: its exit status (128 + the signal
// that ended it) and its standard output and error.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::string error;
};

// Runs a program to its end with standard input on /dev/null, in
// `environment` with this process's sanitizer options (none: this
// process's environment). Throws std::runtime_error when it
// cannot be started.
ProgramRun runProgram(const std::vector<std::string>& arguments,
                      const std::optional<EnvironmentVariables>& environment = std::nullopt);

// A forked peer process running `body`, which never returns into the test
// runner: the child exits with body's result (99 when it throws). Both sides
// talk one byte at a time: send() and receive() go to and come from the other
// side. The destructor kills and reaps a child still running.
//
// Fork before this process starts threads of its own, so that the child
// inherits no lock held by a thread that does not exist there.
class PeerProcess {
 public:
  explicit PeerProcess(const std::function<int(PeerProcess&)>& body);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  void send(char byte);
  // The next byte from the other side; 0 when it is gone or stays silent for
  // ten seconds (a safety net against a hung test, not a timing).
  char receive();
  // The child's exit status (128 + the signal when killed). Parent only.
  int wait();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

}  // namespace orvane::testing
