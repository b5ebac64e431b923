#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

// The rules every control socket shares: the path limit and address, how a
// socket is opened, how much one receive takes, how a whole message is
// written, and who may be the peer.
struct UnixSocket {
  UnixSocket() = delete;

  // A failed system call: its name and errno.
  struct SystemError : std::exception {
    std::string operation;
    std::int32_t code = 0;

    SystemError(std::string operation, std::int32_t code)
        : operation(std::move(operation)), code(code) {}
    const char* what() const noexcept override { return operation.c_str(); }
    friend bool operator==(const SystemError& a, const SystemError& b) {
      return a.operation == b.operation && a.code == b.code;
    }
  };

  // The longest path, in UTF-8 bytes, that both ends accept. Kept at the
  // original platform's limit so that a path works for every program that
  // shares it.
  static constexpr std::size_t maxPathLength = 103;

  static bool pathFits(std::string_view path) { return path.size() <= maxPathLength; }

  // The most bytes one receive takes from a control socket.
  static constexpr std::size_t readChunkSize = 16384;

  // The file-system address of `path` and its length. Nothing for a path that
  // does not fit, an empty one or one with a zero byte (which Linux would take
  // as a name in the abstract namespace, where no file permission guards it).
  struct Address {
    sockaddr_un address{};
    socklen_t length = 0;
  };
  static std::optional<Address> address(std::string_view path);

  // socket(AF_UNIX, SOCK_STREAM) with close-on-exec. Throws SystemError
  // {"socket", errno}. Writes use MSG_NOSIGNAL, so a vanished peer gives
  // EPIPE rather than a signal.
  static FileDescriptor openStreamSocket();

  // Writes every byte of `bytes` with send(MSG_NOSIGNAL) (writeAll). When the
  // socket takes no more (EAGAIN) it waits with poll for at most `timeout`
  // each time and gives up when a wait passes without room. False on any
  // failure, with errno telling why (EAGAIN after a time-out). No bytes: true
  // at once.
  static bool writeAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

  // Decides whether a peer's user may talk to this process.
  using PeerCheck = std::function<bool(uid_t peerUser)>;
  // The user of the process at the other end (SO_PEERCRED), if the kernel tells.
  static std::optional<uid_t> peerUser(int fd);
  // True when the peer's user is known and passes `check` (by default: it is
  // this process's effective user).
  static bool peerAllowed(int fd, const PeerCheck& check = {});
};

}  // namespace orvane
