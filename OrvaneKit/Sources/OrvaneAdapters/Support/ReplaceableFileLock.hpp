#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

// An exclusive flock on a shared file that its writers replace with
// writeFileAtomically. A rename leaves a waiter's descriptor on the old file,
// so a lock only counts once the locked descriptor is still the file that the
// path names; otherwise the attempt starts again on the new file. Whoever
// holds it reads through descriptor(), replaces the file, then lets the lock go.
class ReplaceableFileLock {
 public:
  struct Wait {
    // How long a holder in another process or thread is waited for.
    std::chrono::nanoseconds limit = std::chrono::seconds(5);
    // The pause between attempts while the file is held.
    std::chrono::nanoseconds interval = std::chrono::milliseconds(2);
  };

  // Opens `file` for reading and writing (created with `mode` when missing)
  // and locks it. Absent when the wait limit passed while another holder kept
  // it, or when the file cannot be locked at all. Throws std::system_error
  // with the errno of a failed open (ENOENT when the directory is missing,
  // ELOOP for a symbolic link, which is never followed: a dangling one would
  // have the open create its target).
  static std::optional<ReplaceableFileLock> acquire(const std::filesystem::path& file, mode_t mode,
                                                    Wait wait);

  // The locked file, open for reading and writing.
  int descriptor() const { return fd_.get(); }

 private:
  explicit ReplaceableFileLock(FileDescriptor fd) : fd_(std::move(fd)) {}

  FileDescriptor fd_;  // closing it gives the lock up
};

}  // namespace orvane
