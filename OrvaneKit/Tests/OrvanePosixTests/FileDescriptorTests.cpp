/*
 * Tests FileDescriptor's ownership of a raw descriptor: it closes on destruction, on move
 * assignment and on reset, hands the descriptor back unclosed on release, and leaves errno as it
 * was when reset closes. isOpen asks with F_GETFD, which fails when the number is not an open
 * descriptor in this process.
 */
#include "OrvanePosix/FileDescriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orvane {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptor, ClosesWhatItOwnsOnEveryWayOut) {
  int raw = -1;
  {
    const FileDescriptor owner(openNull());
    raw = owner.get();
    ASSERT_TRUE(owner.valid());
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));

  FileDescriptor first(openNull());
  raw = first.get();
  // Moving leaves the source invalid, so the descriptor is closed only once, by whichever owner
  // holds it last.
  FileDescriptor second = std::move(first);
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): moved from on purpose
  EXPECT_EQ(second.get(), raw);
  FileDescriptor third(openNull());
  const int replaced = third.get();
  third = std::move(second);
  EXPECT_FALSE(isOpen(replaced)) << "the descriptor a move replaces is closed";
  EXPECT_EQ(third.get(), raw);
  EXPECT_TRUE(isOpen(raw));

  const int given = third.release();
  EXPECT_FALSE(third.valid());
  EXPECT_TRUE(isOpen(given)) << "released, not closed";
  ::close(given);
}

TEST(FileDescriptor, ResetKeepsErrnoAndCloseSaysHowItWent) {
  FileDescriptor owner(openNull());
  // ENOSPC stands for the error of a call made before; reset closes the old descriptor, and errno
  // must still read ENOSPC afterwards.
  errno = ENOSPC;
  owner.reset(openNull());
  EXPECT_EQ(errno, ENOSPC) << "closing must not hide why the call before failed";
  EXPECT_TRUE(owner.valid());

  EXPECT_EQ(owner.close(), 0);
  EXPECT_FALSE(owner.valid());
  EXPECT_EQ(owner.close(), 0) << "nothing held: nothing to close";

  // A descriptor closed behind the owner's back: close reports it, once.
  const int raw = openNull();
  FileDescriptor stale(raw);
  ::close(raw);
  EXPECT_EQ(stale.close(), EBADF);
  EXPECT_FALSE(stale.valid());
}

}  // namespace
}  // namespace orvane
