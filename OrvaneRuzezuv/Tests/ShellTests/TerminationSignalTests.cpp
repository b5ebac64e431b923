#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "Shell/TerminationSignal.hpp"

namespace orvane {
namespace {

TEST(TerminationSignal, TurnsSIGTERMIntoAReadableByteInsteadOfEndingTheProcess) {
  const int fd = TerminationSignal::install();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TerminationSignal::install(), fd);  // once per process
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  TerminationSignal::drain();

  ASSERT_EQ(::raise(SIGTERM), 0);  // delivered before raise returns
  pollfd readable{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&readable, 1, 0), 1);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(TerminationSignal::drain(), 2);
  EXPECT_EQ(TerminationSignal::drain(), 0);  // never blocks

  struct sigaction current = {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
  EXPECT_NE(current.sa_handler, SIG_DFL);
  EXPECT_NE(current.sa_handler, SIG_IGN);  // so a started program gets the default back
}

}  // namespace
}  // namespace orvane
