#include "OrvanePosix/WriteAll.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct Pair {
  FileDescriptor a;
  FileDescriptor b;
};

Pair socketPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
    ADD_FAILURE() << "socketpair";
  }
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

FileDescriptor temporaryFile() {
  FILE* file = std::tmpfile();
  FileDescriptor fd(::dup(::fileno(file)));
  std::fclose(file);
  return fd;
}

std::string contentOf(int fd) {
  std::string text(4096, '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

TEST(WriteAll, WritesEverythingOrSaysWhyNot) {
  const FileDescriptor file = temporaryFile();
  EXPECT_EQ(writeAll(file.get(), ""), 0);
  EXPECT_EQ(writeAll(file.get(), "hello "), 0);
  EXPECT_EQ(writeAll(file.get(), "world"), 0);
  EXPECT_EQ(contentOf(file.get()), "hello world");

  // Positioned: the descriptor's own offset stays where it was.
  EXPECT_EQ(writeAll(file.get(), "J", {.offset = 0}), 0);
  EXPECT_EQ(writeAll(file.get(), "!"), 0);
  EXPECT_EQ(contentOf(file.get()), "Jello world!");

  EXPECT_EQ(writeAll(-1, "x"), EBADF);
  const FileDescriptor readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(writeAll(readOnly.get(), "x"), EBADF);
}

TEST(WriteAll, GoesOnAfterShortWritesToAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);
  // Far more than a pipe holds, so that the writer is stopped and resumed.
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received;
  std::jthread reader([&] {
    char chunk[8192];
    ssize_t got = 0;
    while ((got = ::read(readEnd.get(), chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<std::size_t>(got));
    }
  });
  EXPECT_EQ(writeAll(writeEnd.get(), sent), 0);
  writeEnd.reset();
  reader.join();
  EXPECT_EQ(received, sent);
}

TEST(WriteAll, AFullSocketIsWaitedForWithinItsLimit) {
  Pair pair = socketPair();
  const std::string chunk(1 << 16, 'x');
  // Without a wait, a full socket fails at once.
  int error = 0;
  while ((error = writeAll(pair.a.get(), chunk, {.socket = true})) == 0) {
  }
  EXPECT_EQ(error, EAGAIN);
  // With one, it fails once a wait passes without room...
  EXPECT_EQ(writeAll(pair.a.get(), chunk, {.socket = true, .waitForRoom = 10ms}), EAGAIN);
  // ...and goes on as soon as the peer reads.
  std::jthread reader([&] {
    char buffer[1 << 16];
    for (;;) {
      pollfd entry{pair.b.get(), POLLIN, 0};
      if (::poll(&entry, 1, -1) < 0 && errno != EINTR) return;
      const ssize_t got = ::read(pair.b.get(), buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
  });
  EXPECT_EQ(writeAll(pair.a.get(), chunk, {.socket = true, .waitForRoom = 10s}), 0);
  pair.a.reset();  // the reader sees the end
}

TEST(WriteAll, APeerThatWentAwayIsAnErrorNotASignal) {
  Pair pair = socketPair();
  pair.b.reset();
  // SIGPIPE would end this test process.
  EXPECT_EQ(writeAll(pair.a.get(), "x", {.socket = true}), EPIPE);
}

}  // namespace
}  // namespace orvane
