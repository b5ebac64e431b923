#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "Shell/TerminationSignal.hpp"

namespace orvane {
namespace {

TEST(TerminationSignal, TurnsEachTerminationSignalIntoAReadableByteInsteadOfEndingTheProcess) {
  // However the test run was started: the program gets the defaults.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  const int fd = TerminationSignal::install();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TerminationSignal::install(), fd);  // once per process
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  TerminationSignal::drain();

  // Ctrl-C in the terminal, the terminal closed, the session ending.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(TerminationSignal::name(signal));
    ASSERT_EQ(::raise(signal), 0);  // delivered before raise returns
    pollfd readable{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&readable, 1, 0), 1);
    EXPECT_EQ(TerminationSignal::drain(), std::vector<int>{signal});

    struct sigaction current = {};
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    EXPECT_NE(current.sa_handler, SIG_IGN);  // so a started program gets the default back
  }
  ASSERT_EQ(::raise(SIGHUP), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(TerminationSignal::drain(), (std::vector<int>{SIGHUP, SIGTERM}));
  EXPECT_TRUE(TerminationSignal::drain().empty());  // never blocks
}

TEST(TerminationSignal, LeavesSignalsIgnoredByWhoeverStartedTheProgramIgnored) {
  struct sigaction interrupt = {};
  struct sigaction hangUp = {};
  ::sigaction(SIGINT, nullptr, &interrupt);
  ::sigaction(SIGHUP, nullptr, &hangUp);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  EXPECT_EQ(TerminationSignal::watched(), (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
  // What nohup does for SIGHUP.
  ::signal(SIGHUP, SIG_IGN);
  EXPECT_EQ(TerminationSignal::watched(), (std::vector<int>{SIGTERM, SIGINT}));
  // What a shell does for a background job of a script.
  ::signal(SIGINT, SIG_IGN);
  EXPECT_EQ(TerminationSignal::watched(), std::vector<int>{SIGTERM});
  ::sigaction(SIGINT, &interrupt, nullptr);
  ::sigaction(SIGHUP, &hangUp, nullptr);
}

}  // namespace
}  // namespace orvane
