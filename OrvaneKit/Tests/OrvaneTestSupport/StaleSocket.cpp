/*
 * Binds a stream socket to the path without listening; the bind creates the socket file, which
 * stays after the function returns.
 */
#include "OrvaneTestSupport/StaleSocket.hpp"

#include <sys/socket.h>

#include <stdexcept>

#include "OrvaneControl/UnixSocket.hpp"

namespace orvane::testing {

void leaveStaleSocket(const std::string& path) {
  FileDescriptor fd = UnixSocket::openStreamSocket();
  auto address = UnixSocket::address(path);
  if (!address || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address),
                         address->length) != 0) {
    throw std::runtime_error("bind failed");
  }
}

}  // namespace orvane::testing
