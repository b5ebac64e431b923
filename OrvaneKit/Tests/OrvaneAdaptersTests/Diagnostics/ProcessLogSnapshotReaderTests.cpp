/*
 * Checks how ProcessLogSnapshotReader turns a ProcessLogRing into a SystemLogSnapshot. It covers
 * which lines the reader keeps for a run, start time and sequence cutoff, and how it counts the
 * rest as omitted. It also covers where the candidate and byte limits mark the snapshot truncated,
 * and how cancellation is reported. The fixture's ring reads a settable wall clock so tests can
 * date each line.
 */
#include "OrvaneAdapters/Diagnostics/ProcessLogSnapshotReader.hpp"

#include <gtest/gtest.h>

#include <stop_token>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

using testing::kRun;

// Builds a hidSend record line whose record ID is "<run>:<sequence>", so a test chooses both its
// run and its place against the cutoff.
std::string recordLine(std::uint64_t sequence, const UUID& run = kRun) {
  DiagnosticEvent event;
  event.operation = DiagnosticOperation::hidSend;
  event.context = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  return formatDiagnosticLogLine(run.description() + ":" + std::to_string(sequence), event);
}

struct ReaderFixture {
  explicit ReaderFixture(ProcessLogSnapshotReader::Limits limits = {})
      : ring(std::make_shared<ProcessLogRing>(100'000, [this] { return now; })),
        reader(ring, limits) {}
  std::chrono::system_clock::time_point now{1000s};
  std::shared_ptr<ProcessLogRing> ring;
  ProcessLogSnapshotReader reader;
};

TEST(ProcessLogSnapshotReader, KeepsRecordLinesOfThisRunUpToTheCutoff) {
  ReaderFixture fixture;
  fixture.ring->write("hid", SystemLogLevel::debug,
                      recordLine(1));  // before `since`
  fixture.now += 10s;
  fixture.ring->write("hid", SystemLogLevel::debug, recordLine(2));
  fixture.ring->write("hid", SystemLogLevel::debug, recordLine(3, UUID::random()));
  fixture.ring->write("hid", SystemLogLevel::debug,
                      recordLine(9));  // after the cutoff
  fixture.ring->write("diagnostics", SystemLogLevel::error, "另存诊断包被拒绝");
  fixture.ring->write("elsewhere", SystemLogLevel::debug,
                      recordLine(4));  // not a sink category
  auto snapshot = fixture.reader.snapshot(std::chrono::system_clock::time_point{1005s}, kRun, 5);
  EXPECT_EQ(snapshot.status, "available");
  ASSERT_EQ(snapshot.records.size(), 1u);
  EXPECT_EQ(snapshot.records[0].recordID, kRun.description() + ":2");
  EXPECT_EQ(snapshot.records[0].wallTimeUTC, std::chrono::system_clock::time_point{1010s});
  EXPECT_EQ(snapshot.omitted, 3);
  EXPECT_FALSE(snapshot.truncated);
}

TEST(ProcessLogSnapshotReader, StopsAtTheCandidateAndByteLimits) {
  ReaderFixture byCount({.candidates = 3});
  for (int index = 1; index <= 5; ++index) {
    byCount.ring->write("hid", SystemLogLevel::debug,
                        recordLine(static_cast<std::uint64_t>(index)));
  }
  auto counted = byCount.reader.snapshot({}, kRun, 100);
  EXPECT_TRUE(counted.truncated);
  EXPECT_EQ(counted.records.size(), 3u);

  const auto lineBytes = recordLine(1).size();
  // Every line here has the same length, so the byte limit is reached after two lines and crossed
  // by the third.
  ReaderFixture byBytes({.keptBytes = 2 * lineBytes});
  for (int index = 1; index <= 5; ++index) {
    byBytes.ring->write("hid", SystemLogLevel::debug,
                        recordLine(static_cast<std::uint64_t>(index)));
  }
  auto sized = byBytes.reader.snapshot({}, kRun, 100);
  EXPECT_TRUE(sized.truncated);
  EXPECT_EQ(sized.records.size(),
            3u);  // the limit is passed by the last line taken
}

TEST(ProcessLogSnapshotReader, CancellationAndStop) {
  ReaderFixture fixture;
  fixture.ring->write("hid", SystemLogLevel::debug, recordLine(1));
  // readEntries reports cancellation by throwing, while snapshot with a stopped token returns a
  // "cancelled" status. After waitUntilIdle, an unstopped snapshot reads the line normally.
  EXPECT_THROW(fixture.reader.readEntries({}, kRun, 10, [] { return true; }), CancellationError);
  std::stop_source stop;
  stop.request_stop();
  auto snapshot = fixture.reader.snapshot({}, kRun, 10, stop.get_token());
  EXPECT_EQ(snapshot, SystemLogSnapshot::withStatus("cancelled"));
  fixture.reader.waitUntilIdle();
  EXPECT_EQ(fixture.reader.snapshot({}, kRun, 10).records.size(), 1u);
}

TEST(ProcessLogSnapshotReader, WithoutALogNothingIsRead) {
  ProcessLogSnapshotReader reader(nullptr);
  EXPECT_EQ(reader.snapshot({}, kRun, 10), SystemLogSnapshot::withStatus("available"));
}

}  // namespace
}  // namespace orvane
