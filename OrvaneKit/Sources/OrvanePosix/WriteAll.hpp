#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace orvane {

struct WriteAllOptions {
  // Writes at this offset of the file (pwrite) and leaves the descriptor's
  // own offset alone.
  std::optional<off_t> offset = std::nullopt;
  // For a socket: sends with MSG_NOSIGNAL, so that a peer that went away
  // gives EPIPE rather than a signal that ends the process.
  bool socket = false;
  // For a non-blocking descriptor: how long each wait for room may last when
  // it takes no more. Absent: EAGAIN fails at once.
  std::optional<std::chrono::milliseconds> waitForRoom = std::nullopt;
};

// Writes every byte of `bytes` to `fd`, going on after short writes and
// interruptions. 0 when all are written (at once when there are none), else
// the errno of the failure: EIO when a write took nothing, EAGAIN when a wait
// for room passed without any.
int writeAll(int fd, std::string_view bytes, const WriteAllOptions& options = {}) noexcept;

}  // namespace orvane
