#include "OrvanePosix/AtomicFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryDirectory;

std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Makes `path` look untouched for `age`.
void age(const std::filesystem::path& path, std::filesystem::file_time_type::duration age) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsMode) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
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
  options.beforeReplace = [] { throw std::runtime_error("stopped"); };
  EXPECT_THROW(writeFileAtomically(file, std::string_view("new"), options), std::runtime_error);
  EXPECT_EQ(testing::readFile(file), "old");
  EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{"settings.json"});

  try {
    writeFileAtomically(temporary / "missing" / "settings.json", std::string_view("x"));
    ADD_FAILURE() << "written into a missing directory";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}

TEST(AtomicFile, AWriteRemovesTheAbandonedTemporaryFilesOfItsOwnNaming) {
  TemporaryDirectory temporary;
  const auto file = temporary / "settings.json";
  struct Entry {
    std::string name;
    bool old;
    enum Kind { file, directory, link } kind = file;
    bool removed = false;
  };
  const std::vector<Entry> entries = {
      {".settings.json.a1B2c3", true, Entry::file, true},  // a writer killed before its rename
      {".settings.json.Z9y8X7", true, Entry::file, true},
      {".settings.json.fresh1", false},  // a writer still at work
      {".settings.json.a1B2c", true},    // not mkstemp's six characters
      {".settings.json.a1B2c34", true},
      {".settings.json.a1-2c3", true},
      {".other.json.a1B2c3", true},                       // another file's writer
      {"settings.json.a1B2c3", true},                     // no leading dot
      {".settings.json.dir001", true, Entry::directory},  // only regular files go
      {".settings.json.lnk001", true, Entry::link},
  };
  for (const auto& entry : entries) {
    const auto path = temporary / entry.name;
    switch (entry.kind) {
      case Entry::file:
        testing::writeFile(path, "partial");
        break;
      case Entry::directory:
        std::filesystem::create_directory(path);
        break;
      case Entry::link:
        std::filesystem::create_symlink(temporary / "settings.json", path);
        break;
    }
    if (entry.old && entry.kind != Entry::link) age(path, 2min);
  }
  age(temporary / ".settings.json.fresh1", kAbandonedTemporaryAge - 10s);

  writeFileAtomically(file, std::string_view("content"));
  EXPECT_EQ(testing::readFile(file), "content");
  for (const auto& entry : entries) {
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temporary / entry.name)),
              !entry.removed)
        << entry.name;
  }
}

}  // namespace
}  // namespace orvane
