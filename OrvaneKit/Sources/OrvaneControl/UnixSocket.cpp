/*
 * Socket helpers shared by both ends. Addresses are built only in the file-system namespace,
 * sockets open with close-on-exec, write failures are reported through errno, and a peer is
 * admitted by the user ID the kernel reports for it.
 */
#include "OrvaneControl/UnixSocket.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

std::optional<UnixSocket::Address> UnixSocket::address(std::string_view path) {
  if (path.empty() || !pathFits(path) || path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  Address result;
  static_assert(sizeof(result.address.sun_path) > maxPathLength);
  result.address.sun_family = AF_UNIX;
  std::memcpy(result.address.sun_path, path.data(), path.size());
  // The length counts the path and its terminating zero. That zero is already in place, because
  // Address starts zeroed and the static_assert leaves room after the longest path.
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return result;
}

FileDescriptor UnixSocket::openStreamSocket() {
  FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw SystemError("socket", errno);
  return fd;
}

bool UnixSocket::writeAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  const int error = orvane::writeAll(fd, bytes, {.socket = true, .waitForRoom = timeout});
  // orvane::writeAll returns its error instead of setting errno, so the error is copied into errno
  // for callers.
  if (error != 0) errno = error;
  return error == 0;
}

std::optional<uid_t> UnixSocket::peerUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // A shorter option length means the record was not fully filled, so its uid is not used.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

bool UnixSocket::peerAllowed(int fd, const PeerCheck& check) {
  auto user = peerUser(fd);
  if (!user) return false;
  // A peer whose user is unknown is refused, even when a check is supplied.
  return check ? check(*user) : *user == ::geteuid();
}

}  // namespace orvane
