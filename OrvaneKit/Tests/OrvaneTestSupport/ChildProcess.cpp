/*
 * Starts programs for tests with posix_spawnp and talks to them through close-on-exec pipes, and
 * forks peer processes that trade single bytes with the test. spawn builds argv and envp in
 * SpawnVectors and consumes the file actions its caller registered. ChildProcess keeps the
 * parent's pipe ends and buffers partial output in buffer_, which its read methods share. Once it
 * reaps the child it caches the exit status, so no later call waits on that process ID again.
 * runProgram drains standard output and error together with poll before it reaps the program, and
 * PeerProcess exits its child with the body's result.
 */
#include "OrvaneTestSupport/ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/FileContents.hpp"

extern char** environ;

namespace orvane::testing {

namespace {

// argv and envp for posix_spawn over strings that outlive the call.
struct SpawnVectors {
  // Owns the NAME=value texts that envp points into; it is filled completely before any pointer is
  // taken, since a later push could reallocate and move them.
  std::vector<std::string> environmentTexts;
  std::vector<char*> argv;
  std::vector<char*> envp;

  SpawnVectors(std::vector<std::string>& arguments,
               const std::optional<EnvironmentVariables>& environment) {
    // argv points into the caller's strings, which spawn holds by value until posix_spawnp
    // returns; the trailing null ends the list.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (environment) {
      for (const auto& [name, value] : *environment) environmentTexts.push_back(name + "=" + value);
      // A program built with the sanitizers runs under the test's options
      // (suppressions, exit codes), whatever environment the test chose.
      for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        // A variable the test set itself wins over the inherited one.
        if (value && !environment->contains(name)) {
          environmentTexts.push_back(std::string(name) + "=" + value);
        }
      }
      for (auto& text : environmentTexts) envp.push_back(text.data());
      envp.push_back(nullptr);
    }
  }
  // envp is empty only when no environment was given, and then the child inherits this one. A
  // given but empty environment still has its null entry, plus any sanitizer options.
  char* const* environmentPointer() { return envp.empty() ? environ : envp.data(); }
};

// A pipe whose two ends close with it, unless taken.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    // Close-on-exec drops the originals in the child at exec, while the copies dup2 makes onto 0,
    // 1 or 2 lose that flag and survive.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  // Hands an end to the caller and marks it -1, so the destructor leaves it open.
  int take(int index) { return std::exchange(ends[index], -1); }
};

// Spawns `arguments` with the file actions given and returns its process ID.
pid_t spawn(std::vector<std::string> arguments,
            const std::optional<EnvironmentVariables>& environment,
            posix_spawn_file_actions_t& actions) {
  if (arguments.empty()) throw std::runtime_error("no program to run");
  SpawnVectors vectors(arguments, environment);
  pid_t pid = -1;
  // posix_spawnp searches PATH for a name without a slash.
  const int failure = ::posix_spawnp(&pid, vectors.argv[0], &actions, nullptr, vectors.argv.data(),
                                     vectors.environmentPointer());
  // The actions are consumed whether or not the start worked, so each caller sets up a fresh set
  // for each spawn.
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw std::runtime_error("cannot start " + arguments.front());
  return pid;
}

int statusOf(int status) {
  // For example, exit(3) gives 3 and a kill by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return statusOf(status);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes, and the rest goes on the next turn; a zero write
    // counts as failure, so the loop cannot spin.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to child failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::optional<std::filesystem::path> findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream directories(path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    // Empty entries are skipped, so "::" never stands for the current directory, and the first
    // executable match wins.
    if (directory.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(directory) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// MARK: ChildProcess

ChildProcess::ChildProcess(std::vector<std::string> arguments, Options options)
    : errorFile_(std::move(options.errorFile)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::optional<Pipe> input;
  std::optional<Pipe> output;
  if (options.pipes) {
    input.emplace();
    output.emplace();
    posix_spawn_file_actions_adddup2(&actions, input->ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output->ends[1], 1);
  } else {
    // Without pipes both streams go to /dev/null, and toChild_ and fromChild_ stay -1.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errorFile_) {
    // The child opens this file, truncating it on each start.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  // If this throws, the Pipe destructors close every end.
  pid_ = spawn(std::move(arguments), options.environment, actions);
  if (options.pipes) {
    // The parent keeps the write end of input and the read end of output. The Pipes close the
    // child's ends when they leave scope, so the child sees end of input after closeInput, and
    // reads see end of output once the child exits.
    toChild_ = input->take(1);
    fromChild_ = output->take(0);
  }
}

ChildProcess::ChildProcess(std::vector<std::string> arguments, EnvironmentVariables environment,
                           std::filesystem::path errorFile)
    : ChildProcess(std::move(arguments), Options{.environment = std::move(environment),
                                                 .errorFile = std::move(errorFile)}) {}

ChildProcess::~ChildProcess() {
  // Closing both pipes first lets a child blocked on them wake before it is killed and reaped.
  closeInput();
  closeOutput();
  if (pid_ > 0) stop(SIGKILL);
}

void ChildProcess::writeLine(const std::string& line) { writeAll(toChild_, line + "\n"); }

std::optional<std::string> ChildProcess::readLine() {
  while (true) {
    // buffer_ holds the bytes read past the last line returned: "ab\ncd" returns "ab" and keeps
    // "cd".
    const auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Returned at end of output or on a read error; an unterminated tail stays in buffer_ for
    // readRest.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (buffer_.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{fromChild_, POLLIN, 0};
    // Waits only for the time left, clamped to 0 past the deadline so a last poll does not block;
    // an interrupted poll recomputes the time left.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) throw std::runtime_error("no line within the safety limit");
    char chunk[4096];
    const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  // buffer_ now holds a newline, so this returns without reading.
  return readLine();
}

std::string ChildProcess::readRest() {
  // Buffered bytes come first, then everything up to end of output; this blocks until the child's
  // output closes.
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

void ChildProcess::closeOutput() {
  if (fromChild_ >= 0) ::close(std::exchange(fromChild_, -1));
}

void ChildProcess::closeInput() {
  if (toChild_ >= 0) ::close(std::exchange(toChild_, -1));
}

int ChildProcess::record(int status) {
  // A pid_ of -1 marks the child as reaped, so later calls return exitStatus_ and never signal or
  // wait on a process ID the system may reuse.
  pid_ = -1;
  exitStatus_ = statusOf(status);
  return exitStatus_;
}

int ChildProcess::wait() {
  if (pid_ <= 0) return exitStatus_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  return record(status);
}

std::optional<int> ChildProcess::exitStatusIfEnded() {
  if (pid_ <= 0) return exitStatus_;
  int status = 0;
  // WNOHANG gives 0 while the child runs.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  return record(status);
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
  // Polls every 200 microseconds; a success has already recorded exitStatus_.
  if (!eventually([&] { return exitStatusIfEnded().has_value(); }, limit)) return std::nullopt;
  return exitStatus_;
}

int ChildProcess::stop(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
  return wait();
}

void ChildProcess::signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

// Reads the whole file on each call, so it shows what the child has written so far.
std::string ChildProcess::errorOutput() const { return errorFile_ ? readFile(*errorFile_) : ""; }

// MARK: runProgram

ProgramRun runProgram(const std::vector<std::string>& arguments,
                      const std::optional<EnvironmentVariables>& environment) {
  Pipe output;
  Pipe error;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output.ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error.ends[1], 2);
  // After the start the parent closes its write ends, or the reads below would never see end of
  // file.
  const pid_t pid = spawn(arguments, environment, actions);
  ::close(output.take(1));
  ::close(error.take(1));

  // Both streams at once, so that a child filling one never waits on the other.
  ProgramRun run;
  // Closed streams get fd -1, which poll ignores.
  std::array<pollfd, 2> streams{pollfd{output.ends[0], POLLIN, 0},
                                pollfd{error.ends[0], POLLIN, 0}};
  std::array<std::string*, 2> into{&run.output, &run.error};
  int open = 2;
  // open counts the streams not yet at their end. A read of 0 or an error closes a stream, and a
  // failing poll that is not an interruption ends the loop.
  while (open > 0) {
    if (::poll(streams.data(), streams.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(streams[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        streams[i].fd = -1;
        --open;
      } else {
        into[i]->append(chunk, static_cast<std::size_t>(n));
      }
    }
  }
  run.status = reap(pid);
  return run;
}

// MARK: PeerProcess

PeerProcess::PeerProcess(const std::function<int(PeerProcess&)>& body) {
  Pipe down;
  Pipe up;
  // No exec follows, so close-on-exec plays no part; each side closes the ends it does not use.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(down.take(1));
    ::close(up.take(0));
    in_ = down.take(0);
    out_ = up.take(1);
    int status = 99;
    try {
      // Any std::exception gives 99. _exit skips destructors and exit handlers, so the child never
      // unwinds into the test runner's state.
      status = body(*this);
    } catch (const std::exception&) {
      status = 99;
    }
    ::_exit(status);
  }
  // The parent reads up and writes down. The Pipes close the child's ends when the constructor
  // returns, so receive sees end of file once the child exits.
  in_ = up.take(0);
  out_ = down.take(1);
}

PeerProcess::~PeerProcess() {
  // reaped_ keeps a process ID that was already waited for from being killed or reaped again.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

void PeerProcess::send(char byte) {
  while (::write(out_, &byte, 1) < 0 && errno == EINTR) {
  }
}

char PeerProcess::receive() {
  pollfd fd{in_, POLLIN, 0};
  // Waits up to 10,000 ms; a timeout, end of file and an error each give 0.
  if (::poll(&fd, 1, 10'000) <= 0) return 0;
  char byte = 0;
  return ::read(in_, &byte, 1) == 1 ? byte : 0;
}

int PeerProcess::wait() {
  reaped_ = true;
  return reap(pid_);
}

}  // namespace orvane::testing
