#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "OrvaneControl/LineBuffer.hpp"
#include "OrvaneControl/UnixSocket.hpp"
#include "OrvaneTestSupport/StaleSocket.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing {

inline FileDescriptor connectRaw(const std::string& path) {
  FileDescriptor fd = UnixSocket::openStreamSocket();
  auto address = UnixSocket::address(path);
  if (!address || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address),
                            address->length) != 0) {
    throw std::runtime_error("connect failed");
  }
  return fd;
}

// A listening socket that the test drives by hand.
inline FileDescriptor listenRaw(const std::string& path, int backlog = 4) {
  FileDescriptor fd = UnixSocket::openStreamSocket();
  auto address = UnixSocket::address(path);
  if (!address ||
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) !=
          0 ||
      ::listen(fd.get(), backlog) != 0) {
    throw std::runtime_error("listen failed");
  }
  return fd;
}

// Reads lines from a socket with a generous safety limit, so that a broken
// server fails the test instead of hanging it.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, or nothing once the peer has closed.
  std::optional<std::string> next(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    while (lines_.empty()) {
      if (!fill(limit)) return std::nullopt;
    }
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

  // True when the peer closes before sending another line.
  bool closesWithoutLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return !next(limit).has_value();
  }

  std::size_t bytesRead() const { return bytesRead_; }

 private:
  bool fill(std::chrono::milliseconds limit) {
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) {
      throw std::runtime_error("no data within the safety limit");
    }
    char chunk[16384];
    ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count <= 0) return false;
    bytesRead_ += static_cast<std::size_t>(count);
    auto output = buffer_.append(std::string_view(chunk, static_cast<std::size_t>(count)));
    for (auto& line : output.lines) lines_.push_back(std::move(line));
    return true;
  }

  int fd_;
  LineBuffer buffer_;
  std::deque<std::string> lines_;
  std::size_t bytesRead_ = 0;
};

inline void sendAll(int fd, const std::string& bytes) {
  if (!UnixSocket::writeAll(fd, bytes, std::chrono::seconds(10))) {
    throw std::runtime_error("write failed");
  }
}

}  // namespace orvane::testing
