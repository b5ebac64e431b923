/*
 * Tests for the UnixSocket helpers: how a socket path's length is limited and checked, that opened
 * sockets are close-on-exec, how writeAll behaves across a connected socket pair, and how the
 * peer's user is read and checked. Each test gets its ends from socketPair, and FileDescriptor
 * owns them, so they close when the test returns.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "OrvaneControl/UnixSocket.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct Pair {
  FileDescriptor a;
  FileDescriptor b;
};

// Makes a connected pair of stream sockets that are close-on-exec, and throws if the call fails,
// so a test never runs with bad descriptors.
Pair socketPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::runtime_error("socketpair");
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// The limit is in bytes, not characters: 103 fits and 104 does not. Each "键" is three bytes in
// UTF-8, so 35 of them run past the limit even though there are far fewer characters.
TEST(UnixSocketTest, PathLimitCountsBytes) {
  EXPECT_TRUE(UnixSocket::pathFits(std::string(103, 'a')));
  EXPECT_FALSE(UnixSocket::pathFits(std::string(104, 'a')));
  std::string chinese;
  for (int i = 0; i < 35; ++i) chinese += "键";  // 105 bytes in 35 characters
  EXPECT_FALSE(UnixSocket::pathFits(chinese));

  EXPECT_TRUE(UnixSocket::address(std::string(103, 'a')).has_value());
  EXPECT_FALSE(UnixSocket::address(std::string(104, 'a')).has_value());
  EXPECT_FALSE(UnixSocket::address("").has_value());
  // The length 8 keeps the embedded NUL in the string, so address must reject a path with a NUL
  // inside it.
  EXPECT_FALSE(UnixSocket::address(std::string("/tmp/a\0b", 8)).has_value());
}

TEST(UnixSocketTest, OpenedSocketIsCloseOnExec) {
  FileDescriptor fd = UnixSocket::openStreamSocket();
  EXPECT_TRUE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC);
}

TEST(UnixSocketTest, WriteAllWritesEverything) {
  auto pair = socketPair();
  EXPECT_TRUE(UnixSocket::writeAll(pair.a.get(), "", 10ms));
  EXPECT_TRUE(UnixSocket::writeAll(pair.a.get(), "hello\n", 10ms));
  char buffer[16];
  EXPECT_EQ(::recv(pair.b.get(), buffer, sizeof buffer, 0), 6);
}

TEST(UnixSocketTest, WriteAllGivesUpWhenThePeerReadsNothing) {
  auto pair = socketPair();
  ::fcntl(pair.a.get(), F_SETFL, O_NONBLOCK);
  // A 1 MiB write is larger than the pair's socket buffer. Nothing reads the other end, so a
  // non-blocking write fills the buffer, writeAll hits its 20 ms limit and returns false, and
  // errno is still EAGAIN.
  const std::string chunk(1 << 20, 'x');
  EXPECT_FALSE(UnixSocket::writeAll(pair.a.get(), chunk, 20ms));
  EXPECT_EQ(errno, EAGAIN);
}

TEST(UnixSocketTest, WriteAllToAClosedPeerFailsWithoutSignal) {
  auto pair = socketPair();
  // Closing b leaves a writing to a peer that is gone.
  pair.b.reset();
  // Without MSG_NOSIGNAL the process would die of SIGPIPE here.
  EXPECT_FALSE(UnixSocket::writeAll(pair.a.get(), "x", 10ms));
  EXPECT_EQ(errno, EPIPE);
}

TEST(UnixSocketTest, PeerUserIsThisProcessUser) {
  auto pair = socketPair();
  EXPECT_EQ(UnixSocket::peerUser(pair.a.get()), ::geteuid());
  EXPECT_TRUE(UnixSocket::peerAllowed(pair.a.get()));
  // The default check accepts this process's own user; a predicate that rejects that user makes
  // the same socket fail the check.
  EXPECT_FALSE(
      UnixSocket::peerAllowed(pair.a.get(), [](uid_t user) { return user != ::geteuid(); }));
  // An invalid descriptor gives no user instead of throwing.
  EXPECT_FALSE(UnixSocket::peerUser(-1).has_value());
}

}  // namespace
}  // namespace orvane
