/*
 * Checks JournaldSystemLog and ProcessLogRing. JournaldSystemLog writes to the journal when its
 * socket path is a socket and otherwise to a fallback stream; the tests cover that choice, its
 * line format and its syslog priorities. ProcessLogRing is a bounded in-memory store of dated
 * lines. The journal choice is made from the path passed in, so tests point it at a missing path,
 * a bound Unix datagram socket or a plain file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "ExportTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/JournaldSystemLog.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryDirectory;

TEST(JournaldSystemLog, WritesWholeLinesToTheFallbackWithoutAJournal) {
  TemporaryDirectory folder;
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  JournaldSystemLog log("test.identifier", folder / "no-socket", stream);
  EXPECT_FALSE(log.usesJournal());
  // On the fallback, each line is "identifier[category] level: message" with a newline, and
  // non-ASCII text passes through unchanged.
  log.write("hid", SystemLogLevel::debug, "record=R:1 op=hidSend");
  log.write("diagnostics", SystemLogLevel::error, "另存诊断包失败");
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[256];
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, stream))
    text.append(buffer, count);
  std::fclose(stream);
  EXPECT_EQ(text,
            "test.identifier[hid] debug: record=R:1 op=hidSend\n"
            "test.identifier[diagnostics] error: 另存诊断包失败\n");
}

TEST(JournaldSystemLog, NamesTheApplicationByItsOneIdentifier) {
  EXPECT_EQ(kDiagnosticLogIdentifier, "com.orvane.OrvaneRuzezuv");
}

TEST(JournaldSystemLog, ChoosesTheJournalWhenItsSocketExists) {
  TemporaryDirectory folder;
  auto path = folder / "socket";
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Binding creates the socket file, so usesJournal finds a socket at the path.
  EXPECT_TRUE(JournaldSystemLog("x", path, nullptr).usesJournal());
  ::close(fd);
  // A plain file of that name is no journal.
  testing::writeFile(folder / "file", "");
  // A plain file at the path does not count, so the check is on the file's type, not its
  // existence.
  EXPECT_FALSE(JournaldSystemLog("x", folder / "file", nullptr).usesJournal());
}

TEST(JournaldSystemLog, PrioritiesByLevel) {
  EXPECT_EQ(JournaldSystemLog::priority(SystemLogLevel::error), LOG_ERR);
  EXPECT_EQ(JournaldSystemLog::priority(SystemLogLevel::standard), LOG_NOTICE);
  EXPECT_EQ(JournaldSystemLog::priority(SystemLogLevel::debug), LOG_DEBUG);
}

TEST(ProcessLogRing, KeepsTheNewestLinesWithTheirDates) {
  auto now = std::chrono::system_clock::time_point{1000s};
  ProcessLogRing ring(3, [&] { return now; });
  for (int index = 0; index < 5; ++index) {
    now += 1s;
    ring.write("hid", SystemLogLevel::debug, "line " + std::to_string(index));
  }
  EXPECT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring.overwritten(), 2u);
  auto all = ring.entries();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.front().message, "line 2");
  EXPECT_EQ(all.front().date, std::chrono::system_clock::time_point{1003s});
  auto recent = ring.entries(std::chrono::system_clock::time_point{1004s});
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent.front().message, "line 3");
}

TEST(ProcessLogRing, CutsOverlongMessagesAndTakesConcurrentWriters) {
  ProcessLogRing ring(100'000);
  ring.write("app", SystemLogLevel::standard, std::string(10'000, 'x'));
  // A 10,000-byte message comes back at exactly kMaximumMessageBytes.
  EXPECT_EQ(ring.entries().front().message.size(), ProcessLogRing::kMaximumMessageBytes);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&] {
      for (int index = 0; index < 1000; ++index) ring.write("hid", SystemLogLevel::debug, "x");
    });
  }
  for (auto& thread : threads) thread.join();
  // 1 + 4 × 1000 writes all survive under capacity 100,000, so concurrent writers lose none.
  EXPECT_EQ(ring.size(), 4001u);
}

}  // namespace
}  // namespace orvane
