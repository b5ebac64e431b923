/*
 * Opens the file with a descriptor of its own and holds a non-blocking exclusive flock on it.
 */
#include "OrvaneTestSupport/ForeignFileLock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace orvane::testing {

ForeignFileLock::ForeignFileLock(const std::filesystem::path& file)
    : held_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  // LOCK_NB makes a file that is already locked fail at once with errno set, instead of waiting.
  if (!held_.valid() || ::flock(held_.get(), LOCK_EX | LOCK_NB) != 0) {
    throw std::system_error(errno, std::generic_category(), "lock " + file.string());
  }
}

}  // namespace orvane::testing
