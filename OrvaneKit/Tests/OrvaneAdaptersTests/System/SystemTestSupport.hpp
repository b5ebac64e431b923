#pragma once

// What the tests of the adapters that two programs share through files use
// beside the shared test support: a name that commands must keep whole and a
// lock held by another holder.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::testing {

// A name with a blank, a quote and the start of a command substitution:
// whatever builds commands from paths must keep it one word, unexpanded.
inline constexpr const char* kAwkwardName = "it's a $(touch pwned) dir";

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

}  // namespace orvane::testing
