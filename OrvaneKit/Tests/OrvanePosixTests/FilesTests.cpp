/*
 * Tests readRegularFile, createDirectories and systemErrorText from Files.hpp. Failures are
 * expected as std::system_error. errorOf runs a body and returns the error code it threw, or 0 if
 * it threw nothing, so each case compares a plain errno value.
 */
#include "OrvanePosix/Files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <system_error>

#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

int errorOf(const std::function<void()>& body) {
  const auto error = testing::thrownError<std::system_error>(body);
  return error ? error->code().value() : 0;
}

TEST(ReadRegularFile, ReadsOnlyARegularFileUpToItsCap) {
  TemporaryDirectory temporary;
  testing::writeFile(temporary / "four", "1234");
  EXPECT_EQ(readRegularFile(temporary / "four", 4), "1234");
  EXPECT_EQ(readRegularFile(temporary / "four", 100), "1234");
  // The cap is a maximum size: a 4-byte file is read whole with a cap of 4 or 100, and refused
  // with EFBIG when the cap is 3.
  EXPECT_EQ(errorOf([&] { readRegularFile(temporary / "four", 3); }), EFBIG);
  testing::writeFile(temporary / "empty", "");
  EXPECT_EQ(readRegularFile(temporary / "empty", 0), "");

  EXPECT_EQ(errorOf([&] { readRegularFile(temporary / "missing", 10); }), ENOENT);
  // A directory and a FIFO are not regular files and must fail with EINVAL; opening a FIFO for
  // reading could otherwise block while no writer exists.
  EXPECT_EQ(errorOf([&] { readRegularFile(temporary.path(), 10); }), EINVAL);
  ASSERT_EQ(::mkfifo((temporary / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { readRegularFile(temporary / "fifo", 10); }), EINVAL)
      << "a FIFO is refused, not waited on";

  // From an open descriptor: from the start, whatever its position.
  const FileDescriptor fd(::open((temporary / "four").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::lseek(fd.get(), 2, SEEK_SET), 2);
  EXPECT_EQ(readRegularFile(fd.get(), 4), "1234");
}

TEST(CreateDirectories, MakesNewOnesWithTheModeAndLeavesOthersAsTheyAre) {
  TemporaryDirectory temporary;
  std::filesystem::create_directory(temporary / "wide");
  std::filesystem::permissions(temporary / "wide", std::filesystem::perms(0755));
  // Only a and b are new, so only they get 0700, while the existing wide keeps its 0755.
  createDirectories(temporary / "wide" / "a" / "b", 0700);
  EXPECT_EQ(testing::fileMode(temporary / "wide"), 0755u);
  EXPECT_EQ(testing::fileMode(temporary / "wide" / "a"), 0700u);
  EXPECT_EQ(testing::fileMode(temporary / "wide" / "a" / "b"), 0700u);
  createDirectories(temporary / "wide" / "a" / "b", 0700);  // all there: nothing to do

  testing::writeFile(temporary / "file", "");
  // A regular file in the path fails with ENOTDIR, whether it stands in the middle of the path or
  // at its end.
  EXPECT_EQ(errorOf([&] { createDirectories(temporary / "file" / "a", 0700); }), ENOTDIR);
  EXPECT_EQ(errorOf([&] { createDirectories(temporary / "file", 0700); }), ENOTDIR);
}

TEST(SystemErrorText, IsTheSystemsWordsAndNamesARefusedLink) {
  EXPECT_EQ(systemErrorText(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(systemErrorText(EACCES), std::strerror(EACCES));
  // ELOOP gets the program's own text instead of strerror's, naming a symbolic link that was
  // refused.
  EXPECT_EQ(systemErrorText(ELOOP), "Is a symbolic link, which is not followed");
}

}  // namespace
}  // namespace orvane
