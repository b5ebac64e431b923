/*
 * Closing for FileDescriptor: reset keeps errno across the close, and close reports its outcome.
 */
#include "OrvanePosix/FileDescriptor.hpp"

#include <unistd.h>

#include <cerrno>

namespace orvane {

void FileDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

int FileDescriptor::close() noexcept {
  if (fd_ < 0) return 0;
  const int fd = release();
  // EINTR counts as closed, since Linux has already released the descriptor.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace orvane
