/*
 * Tests the store that counts automation calls per entry point, command line and MCP, in a JSON
 * file, along with the last call of each. record performs a locked read-modify-write: it writes a
 * hidden temporary file beside the target and renames it over the old one. load reads without the
 * lock and treats any unusable content as empty activity. The tests cover modes, the compact
 * output format, symlink refusal, error texts and the lock wait limit. Two forked-process cases
 * cover concurrent recorders and a writer that dies before its rename.
 */
#include "OrvaneAdapters/System/FileAutomationActivityStore.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::PeerProcess;
using testing::TemporaryDirectory;
using testing::thrownError;

// 2025-03-01T09:30:12Z
const std::chrono::sys_seconds kNoon{std::chrono::seconds(1740821412)};

// Builds a successful direct-route call; the operation and date can be overridden, with the date
// defaulting to kNoon.
AutomationCall call(AutomationEntry entry, std::string operation = "status",
                    std::chrono::system_clock::time_point date = kNoon) {
  return AutomationCall{entry, std::move(operation), true, AutomationRoute::direct, date};
}

// load is read-only: a missing file yields empty activity and the missing parent directory is not
// created.
TEST(FileAutomationActivityStore, LoadWithoutAFileIsEmptyAndCreatesNothing) {
  TemporaryDirectory temporary;
  FileAutomationActivityStore store(temporary / "data" / "automation-activity.json");
  EXPECT_EQ(store.load(), AutomationActivity{});
  EXPECT_FALSE(std::filesystem::exists(temporary / "data"));
}

// The first record creates the missing parent with mode 0700 and the file with 0600. The output is
// compact, with keys in alphabetical order, "/" escaped as "\/" and the date in whole-second UTC
// form. The untouched entry is still written, as count 0 with no lastCall.
TEST(FileAutomationActivityStore, FirstRecordCreatesTheDirectoryAndAPrivateCompactFile) {
  TemporaryDirectory temporary;
  const auto file = temporary / "data" / "automation-activity.json";
  FileAutomationActivityStore store(file);
  const auto stored = store.record(call(AutomationEntry::commandLine, "led/set"));
  EXPECT_EQ(stored.commandLine.count, 1);
  EXPECT_EQ(stored.mcp, AutomationEntryActivity{});
  EXPECT_EQ(testing::fileMode(file), 0600u);
  EXPECT_EQ(testing::fileMode(temporary / "data"), 0700u);
  EXPECT_EQ(testing::readFile(file),
            R"({"commandLine":{"count":1,"lastCall":{"date":"2025-03-01T09:30:12Z",)"
            R"("entry":"commandLine","operation":"led\/set","route":"direct","succeeded":true}},)"
            R"("mcp":{"count":0}})");
  EXPECT_EQ(store.load(), stored);
}

TEST(FileAutomationActivityStore, LinkAtThePathIsRefusedAndItsTargetUntouched) {
  // Both a dangling link and a link to a real file are refused with ELOOP rather than followed. A
  // dangling target is never created, and an existing target keeps its bytes.
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    TemporaryDirectory temporary;
    const auto file = temporary / "automation-activity.json";
    const auto target = temporary / "target";
    if (!dangling) testing::writeFile(target, "keep");
    std::filesystem::create_symlink(target, file);
    FileAutomationActivityStore store(file);
    EXPECT_EQ(thrownError<OrvaneError>([&] { store.record(call(AutomationEntry::mcp)); }),
              OrvaneError::storage("无法打开 " + file.string() + "：" + fileErrorText(ELOOP)));
    if (dangling) {
      EXPECT_FALSE(std::filesystem::exists(target));
    } else {
      EXPECT_EQ(testing::readFile(target), "keep");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(file));
  }
}

TEST(FileAutomationActivityStore, DataDirectoryThatCannotBeMadeIsAStorageError) {
  TemporaryDirectory temporary;
  std::filesystem::create_symlink(temporary / "nowhere", temporary / "data");  // dangling
  FileAutomationActivityStore store(temporary / "data" / "automation-activity.json");
  // When the parent directory cannot be made, the error is only the system reason, without the
  // path, unlike open failures, which name the file.
  EXPECT_EQ(thrownError<OrvaneError>([&] { store.record(call(AutomationEntry::mcp)); }),
            OrvaneError::storage(fileErrorText(ENOTDIR)));
}

TEST(FileAutomationActivityStore, DateIsStoredAndReturnedInWholeSeconds) {
  TemporaryDirectory temporary;
  FileAutomationActivityStore store(temporary / "automation-activity.json");
  // The extra 900ms is dropped, not rounded up, both in the returned value and in what load reads
  // back.
  const auto stored = store.record(call(AutomationEntry::mcp, "status", kNoon + 900ms));
  ASSERT_TRUE(stored.mcp.lastCall);
  EXPECT_EQ(stored.mcp.lastCall->date, kNoon);
  EXPECT_EQ(store.load(), stored);
}

TEST(FileAutomationActivityStore, UnusableContentLoadsEmptyAndIsReplacedByTheNextRecord) {
  // Empty text, non-JSON, a missing mcp member, a top-level array and a string count all load as
  // empty. For example, the stored count 3 is discarded, so after one MCP record commandLine.count
  // is 0.
  const char* contents[] = {
      "",
      "not json",
      R"({"commandLine":{"count":3}})",
      "[1,2]",
      R"({"commandLine":{"count":"3"},"mcp":{"count":0}})",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    TemporaryDirectory temporary;
    const auto file = temporary / "automation-activity.json";
    testing::writeFile(file, content);
    FileAutomationActivityStore store(file);
    EXPECT_EQ(store.load(), AutomationActivity{});
    const auto stored = store.record(call(AutomationEntry::mcp));
    EXPECT_EQ(stored.mcp.count, 1);
    EXPECT_EQ(stored.commandLine.count, 0);
  }
}

TEST(FileAutomationActivityStore, SomethingOtherThanARegularFileLoadsEmpty) {
  TemporaryDirectory temporary;
  const auto file = temporary / "automation-activity.json";
  // A directory at the file's path loads as empty, but recording fails with EISDIR and names the
  // path.
  std::filesystem::create_directory(file);
  FileAutomationActivityStore store(file);
  EXPECT_EQ(store.load(), AutomationActivity{});
  EXPECT_EQ(thrownError<OrvaneError>([&] { store.record(call(AutomationEntry::mcp)); }),
            OrvaneError::storage("无法打开 " + file.string() + "：" + fileErrorText(EISDIR)));
}

TEST(FileAutomationActivityStore, RecordWhereTheFileCannotBeOpenedNamesPathAndReason) {
  TemporaryDirectory temporary;
  // A regular file in place of the parent makes opening fail with ENOTDIR, and this error includes
  // the full file path and reason.
  testing::writeFile(temporary / "data", "");  // a file where the directory should be
  const auto file = temporary / "data" / "automation-activity.json";
  FileAutomationActivityStore store(file);
  EXPECT_EQ(thrownError<OrvaneError>([&] { store.record(call(AutomationEntry::mcp)); }),
            OrvaneError::storage("无法打开 " + file.string() + "：" + fileErrorText(ENOTDIR)));
}

TEST(FileAutomationActivityStore, LockHeldBeyondTheWaitLimitFailsTheRecord) {
  TemporaryDirectory temporary;
  const auto file = temporary / "automation-activity.json";
  FileAutomationActivityStore store(file);
  // The first record creates the file so that the foreign lock has something to hold.
  store.record(call(AutomationEntry::mcp));
  testing::ForeignFileLock holder(file);
  FileAutomationActivityStore::Options options;
  // With this wait setting the second store gives up almost at once and reports the lock failure
  // with the file path instead of blocking on the holder.
  options.lockWait = {0ns, 1ms};
  FileAutomationActivityStore impatient(file, options);
  EXPECT_EQ(thrownError<OrvaneError>([&] { impatient.record(call(AutomationEntry::mcp)); }),
            OrvaneError::storage("无法锁定 " + file.string()));
  EXPECT_EQ(store.load().mcp.count, 1) << "a held lock does not keep readers out";
}

TEST(FileAutomationActivityStore, RewriteKeepsTheFilesMode) {
  TemporaryDirectory temporary;
  const auto file = temporary / "automation-activity.json";
  FileAutomationActivityStore store(file);
  store.record(call(AutomationEntry::mcp));
  // The rewrite goes through a new temporary file, so it must copy the current mode, 0640, across
  // instead of resetting it to 0600.
  std::filesystem::permissions(file, std::filesystem::perms(0640));
  store.record(call(AutomationEntry::mcp));
  EXPECT_EQ(testing::fileMode(file), 0640u);
}

TEST(FileAutomationActivityStoreAcrossProcesses, TwoProcessesRecordingAtOnceLoseNoCall) {
  TemporaryDirectory temporary;
  const auto file = temporary / "data" / "automation-activity.json";
  // Each child builds its store, reports 'r' and then waits for 'g', so both begin their 100
  // records together and contend for the lock.
  auto recorder = [&](AutomationEntry entry) {
    return [&file, entry](PeerProcess& self) {
      FileAutomationActivityStore store(file);
      self.send('r');
      if (self.receive() != 'g') return 1;
      for (int i = 0; i < 100; ++i) store.record(call(entry, "call " + std::to_string(i)));
      return 0;
    };
  };
  PeerProcess commandLine(recorder(AutomationEntry::commandLine));
  PeerProcess mcp(recorder(AutomationEntry::mcp));
  ASSERT_EQ(commandLine.receive(), 'r');
  ASSERT_EQ(mcp.receive(), 'r');
  commandLine.send('g');
  mcp.send('g');
  ASSERT_EQ(commandLine.wait(), 0);
  ASSERT_EQ(mcp.wait(), 0);
  const auto activity = FileAutomationActivityStore(file).load();
  // A total of 200 shows that no read-modify-write overwrote another process's update. "call 99"
  // shows that the last record of the MCP process is the one kept.
  EXPECT_EQ(activity.commandLine.count + activity.mcp.count, 200);
  EXPECT_EQ(activity.commandLine.count, 100);
  EXPECT_EQ(activity.mcp.count, 100);
  EXPECT_EQ(activity.mcp.lastCall->operation, "call 99");
}

TEST(FileAutomationActivityStoreAcrossProcesses, CrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
  TemporaryDirectory temporary;
  const auto file = temporary / "automation-activity.json";
  FileAutomationActivityStore store(file);
  const auto before = store.record(call(AutomationEntry::commandLine));
  const auto bytes = testing::readFile(file);
  // The beforeReplace hook runs after the temporary file is written and before the rename;
  // _exit(42) ends the child there without running destructors.
  PeerProcess crashing([&](PeerProcess&) {
    FileAutomationActivityStore::Options options;
    options.beforeReplace = [] { ::_exit(42); };
    FileAutomationActivityStore(file, options).record(call(AutomationEntry::mcp));
    return 0;
  });
  ASSERT_EQ(crashing.wait(), 42);
  // The target still holds the first record's exact bytes, so a partly finished record never shows
  // up in the file.
  EXPECT_EQ(testing::readFile(file), bytes);
  EXPECT_EQ(store.load(), before);
  // The dead writer's lock went with it.
  const auto after = store.record(call(AutomationEntry::mcp));
  EXPECT_EQ(after.commandLine.count, 1);
  EXPECT_EQ(after.mcp.count, 1);

  // No live process holds its temporary file: that record removed it.
  for (const auto& entry : std::filesystem::directory_iterator(temporary.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".automation-activity.json."))
        << entry.path();
  }
}

}  // namespace
}  // namespace orvane
