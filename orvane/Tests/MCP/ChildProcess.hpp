/*
 * Lets tests run a program as a child process and talk to it line by line. It also takes a
 * snapshot of the environment, looks programs up on PATH and makes a temporary directory.
 * ChildProcess starts the program with posix_spawn, keeps the parent ends of its stdin and stdout
 * pipes, and buffers output so that reads return whole lines. The child is reaped by wait or
 * waitFor, or else by the destructor, which kills it first.
 */
#pragma once

// A program run by a test, with pipes on its standard input and output, its
// standard error in a file, and an environment of the test's choice.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace orvane::testing {

using Environment = std::map<std::string, std::string>;

// Splits each entry at its first '=', so values may contain '='. Entries without '=' are skipped.
inline Environment currentEnvironment() {
  Environment environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return environment;
}

// The full path of `program` on PATH, if there is one.
inline std::optional<std::filesystem::path> findOnPath(const std::string& program) {
  // Empty PATH entries are skipped rather than read as the current directory. The first executable
  // match in PATH order wins.
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream directories(path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    if (directory.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(directory) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// A fresh directory under the system's temporary directory, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-mcp-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory with mode 0700.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    // Errors are ignored so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ChildProcess {
 public:
  ChildProcess(std::vector<std::string> arguments, const Environment& environment,
               std::filesystem::path errorFile)
      : errorFile_(std::move(errorFile)) {
    int input[2];
    int output[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. dup2 onto 0 and 1 clears the flag
    // on the copies. Without this the child would hold its own stdin's write end and never see end
    // of input.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // The child opens the error file itself as its stderr, truncated, with mode 0600.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    // The argv and envp pointers point into arguments and entries, which live until the end of the
    // constructor. argv[0] is used as a path without any PATH search, so bare names need
    // findOnPath first.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The child gets exactly the given environment, not the test's own.
    const int failure = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
    if (failure != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + arguments.front());
    }
  }

  // Closes stdin first, then kills with SIGKILL and reaps, so no child outlives the object.
  ~ChildProcess() {
    closeInput();
    if (fromChild_ >= 0) ::close(fromChild_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Loops over partial writes and retries on EINTR.
  void writeLine(const std::string& line) {
    const std::string bytes = line + "\n";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(toChild_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("write to child failed");
      done += static_cast<std::size_t>(n);
    }
  }

  // The next line of the child's output; none at its end.
  std::optional<std::string> readLine() {
    // Returns a buffered line without its newline, reading in chunks of 4096 bytes. At end of file
    // or on error it returns none, leaving any unterminated text in buffer_ for readRest.
    while (true) {
      const auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // As readLine, but throws when no line and no end comes within `limit` (a
  // safety limit, so that a server that holds its answer fails the test).
  std::optional<std::string> readLine(std::chrono::milliseconds limit) {
    // Polls only until a whole line is buffered, then delegates. The timeout is recomputed each
    // pass and clamped at 0, so once the deadline has passed poll returns 0 and this throws.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (buffer_.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{fromChild_, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) throw std::runtime_error("no line within the safety limit");
      char chunk[4096];
      const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return readLine();
  }

  // Everything the child still writes, up to its end.
  std::string readRest() {
    // The buffered text comes first, then reads until end of file, so this blocks until the child
    // closes its stdout. A read error ends it with what was gathered.
    std::string rest = std::exchange(buffer_, {});
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fromChild_, chunk, sizeof chunk)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      rest.append(chunk, static_cast<std::size_t>(n));
    }
    return rest;
  }

  // Closes the reading end of the child's output: its next write fails.
  void closeOutput() {
    if (fromChild_ >= 0) ::close(std::exchange(fromChild_, -1));
  }

  void closeInput() {
    if (toChild_ >= 0) ::close(std::exchange(toChild_, -1));
  }

  // The exit status, or 128 + the signal that ended it.
  int wait() {
    // Repeated calls return the cached status. A child killed by SIGKILL (9) gives 137.
    if (pid_ <= 0) return exitStatus_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitStatus_;
  }

  // As wait, but none when the child has not ended within `limit`.
  std::optional<int> waitFor(std::chrono::milliseconds limit) {
    // Checks every 10 ms with WNOHANG. A waitpid error other than EINTR stops the loop and returns
    // the cached exitStatus_, which is -1 if the child was never reaped.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (ended < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
  }

  // Reads the whole file on each call.
  std::string errorOutput() const {
    std::ifstream file(errorFile_);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

 private:
  // -1 marks no child, a closed pipe end, or a status not yet known.
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int exitStatus_ = -1;
  std::string buffer_;
  std::filesystem::path errorFile_;
};

}  // namespace orvane::testing
