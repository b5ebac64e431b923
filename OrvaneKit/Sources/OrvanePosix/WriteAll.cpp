/*
 * Writes a whole buffer through repeated calls. writeSome picks send, pwrite or write from the
 * options. writeAll advances the buffer and the offset after each partial write, retries on EINTR
 * and, when asked, polls for room after EAGAIN.
 */
#include "OrvanePosix/WriteAll.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace orvane {

namespace {

ssize_t writeSome(int fd, std::string_view bytes, off_t offset, const WriteAllOptions& options) {
  if (options.socket) return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (options.offset) return ::pwrite(fd, bytes.data(), bytes.size(), offset);
  return ::write(fd, bytes.data(), bytes.size());
}

// 0 once there is room, else the errno (EAGAIN when the wait passed).
int waitForRoom(int fd, std::chrono::milliseconds limit) {
  const auto count = limit.count();
  // Clamps the limit into poll's int range; a negative limit becomes 0, so poll checks only once
  // and returns.
  const int milliseconds = count < 0 ? 0 : (count > INT_MAX ? INT_MAX : static_cast<int>(count));
  pollfd entry{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return errno;
  return ready == 0 ? EAGAIN : 0;
}

}  // namespace

int writeAll(int fd, std::string_view bytes, const WriteAllOptions& options) noexcept {
  off_t offset = options.offset.value_or(0);
  while (!bytes.empty()) {
    const ssize_t written = writeSome(fd, bytes, offset, options);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      offset += static_cast<off_t>(written);
      continue;
    }
    // A write that took nothing yet gave no error would loop forever, so it ends as EIO.
    if (written == 0) return EIO;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !options.waitForRoom) return errno;
    if (const int error = waitForRoom(fd, *options.waitForRoom); error != 0) return error;
  }
  return 0;
}

}  // namespace orvane
