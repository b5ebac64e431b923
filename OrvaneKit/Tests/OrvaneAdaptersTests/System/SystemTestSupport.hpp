#pragma once

// Temporary directories and forked peer processes for the tests of the
// adapters that two programs share through files.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orvane::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the value goes. `name` may hold blanks and quotes.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvane-system-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A name with a blank, a quote and the start of a command substitution:
// whatever builds commands from paths must keep it one word, unexpanded.
inline constexpr const char* kAwkwardName = "it's a $(touch pwned) dir";

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

inline unsigned modeOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Holds an exclusive flock on a file through a descriptor of its own, as
// another holder in this process would.
class FileLockHolder {
 public:
  explicit FileLockHolder(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock");
  }
  ~FileLockHolder() { ::close(fd_); }
  FileLockHolder(const FileLockHolder&) = delete;
  FileLockHolder& operator=(const FileLockHolder&) = delete;

 private:
  int fd_;
};

// A forked peer process. The child runs `body` and exits with its result (99
// when it throws), never returning into the test runner. Both sides talk
// through one byte at a time: send() and receive() go to and come from the
// other side. The destructor kills and reaps a child still running.
//
// Fork before this process starts threads of its own, so that the child
// inherits no lock held by a thread that does not exist there.
class PeerProcess {
 public:
  explicit PeerProcess(std::function<int(PeerProcess&)> body) {
    int down[2];
    int up[2];
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      in_ = down[0];
      out_ = up[1];
      int status = 99;
      try {
        status = body(*this);
      } catch (...) {
        status = 99;
      }
      ::_exit(status);
    }
    ::close(down[0]);
    ::close(up[1]);
    in_ = up[0];
    out_ = down[1];
  }

  ~PeerProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }

  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  void send(char byte) {
    while (::write(out_, &byte, 1) < 0 && errno == EINTR) {
    }
  }

  // The next byte from the other side; 0 when it is gone or stays silent for
  // ten seconds (a safety net against a hung test, not a timing).
  char receive() {
    pollfd fd{in_, POLLIN, 0};
    if (::poll(&fd, 1, 10'000) <= 0) return 0;
    char byte = 0;
    return ::read(in_, &byte, 1) == 1 ? byte : 0;
  }

  // The child's exit status (128 + the signal when killed). Parent only.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool reaped_ = false;
};

}  // namespace orvane::testing
