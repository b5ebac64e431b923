#include "OrvaneControl/UnixSocket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace orvane {

void SocketDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) {
    int saved = errno;
    // Linux releases the descriptor even when close reports EINTR: never retry.
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

std::optional<UnixSocket::Address> UnixSocket::address(std::string_view path) {
  if (path.empty() || !pathFits(path) || path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  Address result;
  static_assert(sizeof(result.address.sun_path) > maxPathLength);
  result.address.sun_family = AF_UNIX;
  std::memcpy(result.address.sun_path, path.data(), path.size());
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return result;
}

SocketDescriptor UnixSocket::openStreamSocket() {
  SocketDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw SystemError("socket", errno);
  return fd;
}

bool UnixSocket::writeAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  const int waitMilliseconds =
      timeout.count() < 0
          ? 0
          : (timeout.count() > 0x7fffffff ? 0x7fffffff : static_cast<int>(timeout.count()));
  while (!bytes.empty()) {
    ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&entry, 1, waitMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      errno = EAGAIN;
      return false;
    }
    if (ready < 0) return false;
  }
  return true;
}

std::optional<uid_t> UnixSocket::peerUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool UnixSocket::peerAllowed(int fd, const PeerCheck& check) {
  auto user = peerUser(fd);
  if (!user) return false;
  return check ? check(*user) : *user == ::geteuid();
}

}  // namespace orvane
