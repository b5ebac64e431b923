/*
 * Tests writeFileAtomically and removeAbandonedTemporaries from AtomicFile.hpp, each test in its
 * own temporary directory. A write is expected to replace the whole file, to give a new file
 * newFileMode whatever the umask, and to keep an existing file's mode unless keepExistingMode is
 * false. It must also replace a symbolic link rather than write through it, and on failure leave
 * the old file with no temporary file behind. Temporary files sit beside their target under a
 * dotted name with a six-character suffix. Both a write and a sweep remove such files that no
 * process holds, and the tests use a ForeignFileLock or a child process to play a writer that is
 * still at work.
 */
#include "OrvanePosix/AtomicFile.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

// Sorted so that comparisons do not depend on directory_iterator's unspecified order; names
// starting with a dot are listed too, so leftover temporary files show up.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsMode) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
  // A restrictive umask of 0077 would strip the group read bit from 0640, so the expected 0640
  // shows that newFileMode is applied regardless; the previous umask is restored right after.
  const mode_t umask = ::umask(0077);
  writeFileAtomically(file, std::string_view("first"), {.newFileMode = 0640});
  ::umask(umask);
  EXPECT_EQ(testing::readFile(file), "first");
  EXPECT_EQ(testing::fileMode(file), 0640u) << "a new file gets its mode, whatever the umask";

  std::filesystem::permissions(file, std::filesystem::perms(0604));
  const std::uint8_t bytes[] = {'s', 'e', 'c', 'o', 'n', 'd'};
  writeFileAtomically(file, std::span<const std::uint8_t>(bytes));
  EXPECT_EQ(testing::readFile(file), "second");
  EXPECT_EQ(testing::fileMode(file), 0604u) << "a replaced file keeps its mode";

  // With keepExistingMode false, the 0604 set above is not carried over, and the test expects
  // 0600.
  writeFileAtomically(file, std::string_view("third"), {.keepExistingMode = false});
  EXPECT_EQ(testing::fileMode(file), 0600u);
  EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFile, ALinkIsReplacedNeverWrittenThrough) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
  testing::writeFile(temporary / "target", "keep");
  std::filesystem::create_symlink(temporary / "target", file);
  writeFileAtomically(file, std::string_view("new"));
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(testing::readFile(file), "new");
  EXPECT_EQ(testing::readFile(temporary / "target"), "keep");
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
  testing::writeFile(file, "old");
  AtomicWriteOptions options;
  // beforeReplace runs after the new content is written and before it replaces the target; an
  // exception thrown there must leave "old" in place and no temporary file in the directory.
  options.beforeReplace = [] { throw std::runtime_error("stopped"); };
  EXPECT_THROW(writeFileAtomically(file, std::string_view("new"), options), std::runtime_error);
  EXPECT_EQ(testing::readFile(file), "old");
  EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{"settings.json"});

  try {
    // The parent directory does not exist, so the write must throw a system_error carrying ENOENT.
    writeFileAtomically(temporary / "missing" / "settings.json", std::string_view("x"));
    ADD_FAILURE() << "written into a missing directory";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}

TEST(AtomicFile, AWriteRemovesTheAbandonedTemporaryFilesOfItsOwnNaming) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
  // kind says how the entry is created in the directory, and removed says whether the write is
  // expected to delete it.
  struct Entry {
    std::string name;
    enum Kind { file, held, directory, link } kind = file;
    bool removed = false;
  };
  const std::vector<Entry> entries = {
      {".settings.json.a1B2c3", Entry::file, true},  // a writer killed before its rename
      {".settings.json.Z9y8X7", Entry::file, true},
      {".settings.json.live01", Entry::held},  // a writer still at work
      {".settings.json.a1B2c"},                // not mkstemp's six characters
      {".settings.json.a1B2c34"},
      {".settings.json.a1-2c3"},
      {".other.json.a1B2c3"},                       // another file's writer
      {"settings.json.a1B2c3"},                     // no leading dot
      {".settings.json.dir001", Entry::directory},  // only regular files go
      {".settings.json.lnk001", Entry::link},
  };
  // A writer at work holds its file.
  std::deque<testing::ForeignFileLock> writers;
  // Each held entry gets a ForeignFileLock in the deque, kept until the end of the test;
  // deque::emplace_back never relocates the locks already stored.
  for (const auto& entry : entries) {
    const auto path = temporary / entry.name;
    switch (entry.kind) {
      case Entry::file:
        testing::writeFile(path, "partial");
        break;
      case Entry::held:
        testing::writeFile(path, "partial");
        writers.emplace_back(path);
        break;
      case Entry::directory:
        std::filesystem::create_directory(path);
        break;
      case Entry::link:
        std::filesystem::create_symlink(temporary / "settings.json", path);
        break;
    }
  }

  writeFileAtomically(file, std::string_view("content"));
  EXPECT_EQ(testing::readFile(file), "content");
  for (const auto& entry : entries) {
    // symlink_status looks at the link itself, which the plain existence check would follow, and
    // the link entry points at a target that may not exist.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temporary / entry.name)),
              !entry.removed)
        << entry.name;
  }
}

// What a writer killed between its write and its rename leaves, no process
// holds: a sweep removes it at once, and leaves alone the temporary file of a
// writer at work in another process, which then completes its write.
TEST(AtomicFile, ASweepRemovesWhatDeadWritersLeftAndKeepsWhatLiveWritersHold) {
  TemporaryDirectory temporary;
  const std::filesystem::path directory = temporary.path();
  // This child raises SIGKILL inside beforeReplace, so it dies after writing its temporary file
  // and before the rename, leaving that file held by no process.
  testing::PeerProcess killed([&](testing::PeerProcess&) {
    writeFileAtomically(directory / "cut.orvaneprofile", std::string_view("whole"),
                        {.beforeReplace = [] { ::raise(SIGKILL); }});
    return 0;
  });
  // A child killed by a signal is expected to report 128 plus the signal number.
  ASSERT_EQ(killed.wait(), 128 + SIGKILL);
  // This child stops inside beforeReplace: it sends 'w', then blocks on receive with its temporary
  // file still open, until the parent answers.
  testing::PeerProcess working([&](testing::PeerProcess& self) {
    writeFileAtomically(directory / "saved.orvaneprofile", std::string_view("whole"),
                        {.beforeReplace = [&] {
                          self.send('w');
                          self.receive();
                        }});
    return 0;
  });
  ASSERT_EQ(working.receive(), 'w');
  // Two temporary files are present, one from each child, and neither has been renamed yet.
  ASSERT_EQ(namesIn(directory).size(), 2u);

  // The predicate chooses which target names the sweep considers; both children's targets end in
  // .orvaneprofile, so only whether a file is held decides.
  removeAbandonedTemporaries(
      directory, [](std::string_view target) { return target.ends_with(".orvaneprofile"); });
  const auto left = namesIn(directory);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".saved.orvaneprofile.")) << left[0];

  // Once released, the live writer renames its temporary file, leaving only the finished file with
  // its whole content.
  working.send('g');
  ASSERT_EQ(working.wait(), 0);
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"saved.orvaneprofile"});
  EXPECT_EQ(testing::readFile(directory / "saved.orvaneprofile"), "whole");
}

}  // namespace
}  // namespace orvane
