/*
 * Implements acquire as a loop that opens the path afresh on every attempt and tries a
 * non-blocking exclusive flock. It keeps the lock only when the locked descriptor and the path
 * still name the same inode. Otherwise it reopens at once. While another holder keeps the file, it
 * sleeps wait.interval between attempts until wait.limit passes.
 */
#include "OrvaneAdapters/Support/ReplaceableFileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace orvane {

std::optional<ReplaceableFileLock> ReplaceableFileLock::acquire(const std::filesystem::path& file,
                                                                mode_t mode, Wait wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  for (;;) {
    FileDescriptor fd(
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd.valid()) {
      throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      struct stat held {};
      struct stat named {};
      // Device and inode are compared after locking because a rename by a writer between open and
      // flock leaves this descriptor on an unlinked file. A failed fstat or stat also retries,
      // with no deadline check on that path.
      if (::fstat(fd.get(), &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        return ReplaceableFileLock(std::move(fd));
      }
      continue;  // replaced while we waited: lock the new file
    }
    // EINTR is treated like a busy file; any other flock error ends the attempt with no lock.
    if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(wait.interval);
  }
}

}  // namespace orvane
