/*
 * Exercises the diagnostic journal writer against a real temporary directory. It covers segment
 * naming, the byte budget, appends with rotation and dropped lines, one-time repair of torn tails,
 * eviction and retention of earlier runs' segments, the persisted coverage marker, the back-off
 * after a storage failure, refusing symbolic links, and snapshot selection. A fixture owns the
 * directory and two fake clocks. Tests plant segments as an earlier process would have left them,
 * build a writer, then check the files on disk and the returned results. The wall clock starts at
 * system time because segment ages are judged from file modification times.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalWriter.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The run of an earlier process, whose segments this one finds on disk.
const UUID kEarlierRun = fixedUUID("0A000000-0000-4000-8000-000000000001");

// Holds everything one writer needs; fields may be changed before make(), since each call builds a
// fresh writer from their current values.
struct WriterFixture {
  TemporaryDirectory temporary;
  // The writer's directory, left uncreated so tests can check that the first append is what makes
  // it.
  fs::path directory = temporary.path() / "Diagnostics";
  FakeWall wall = FakeWall::atSystemTime();  // file dates come from the system's clock
  FakeMonotonic monotonic;
  // Default limits; tests shrink single fields such as segmentBytes, totalBytes or retention
  // before calling make().
  DiagnosticJournalLimits limits;

  std::unique_ptr<DiagnosticJournalWriter> make(UUID run = kRun) {
    return std::make_unique<DiagnosticJournalWriter>(directory, run, limits, wall.clock(),
                                                     monotonic.clock());
  }

  // Every record shares the current wall time and the same routine event, so only run and sequence
  // differ between records.
  DiagnosticRecord record(std::uint64_t sequence, UUID run = kRun) {
    return DiagnosticRecord(run, sequence, wall.now(), routineEvent());
  }

  std::vector<DiagnosticRecord> batch(std::uint64_t first, std::uint64_t count, UUID run = kRun) {
    std::vector<DiagnosticRecord> records;
    for (std::uint64_t i = 0; i < count; ++i) records.push_back(record(first + i, run));
    return records;
  }

  // Lists only names starting with events-, in sorted order, so coverage.json and any other file
  // are ignored.
  std::vector<std::string> segments() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      auto name = entry.path().filename().string();
      if (name.rfind("events-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes a segment of another run, as an earlier process would have left it.
  fs::path plantSegment(const std::string& name, const std::vector<DiagnosticRecord>& records,
                        const std::string& tail = "") {
    fs::create_directories(directory);
    DiagnosticEncoder encoder;
    std::string contents;
    // Each record becomes one encoded line ended by a line feed; tail is appended raw so a test
    // can leave a torn or junk last line.
    for (const auto& record : records) contents += record.encodeLine(encoder) + "\n";
    auto path = directory / name;
    writeFile(path, contents + tail);
    return path;
  }

  // Size of one stored line: the encoded record with sequence 1 plus its line feed; tests multiply
  // it to set limits in whole lines.
  std::size_t lineLength() {
    DiagnosticEncoder encoder;
    return record(1).encodeLine(encoder).size() + 1;
  }
};

std::vector<std::uint64_t> sequences(const DiagnosticJournalSnapshot& snapshot) {
  std::vector<std::uint64_t> result;
  for (const auto& record : snapshot.records) result.push_back(record.sequence);
  return result;
}

// Zero-pads the stamp to 20 digits like segmentName, so stamps 1, 2 and 3 sort in numeric order
// and before any name stamped with a real time.
std::string oldSegmentName(int stamp, const UUID& run, int index) {
  char text[32];
  std::snprintf(text, sizeof text, "%020d", stamp);
  return std::string("events-") + text + "-" + run.description() + "-" + std::to_string(index) +
         ".ndjson";
}

}  // namespace

TEST(DiagnosticJournalWriter, NamesSegmentsByTimeRunAndIndex) {
  // 1'772'352'942'123'600 µs is 1'772'352'942'123.6 ms, which the name shows rounded up to ...124
  // and padded to 20 digits, then the run text and the index 1.
  auto name = DiagnosticJournalWriter::segmentName(
      std::chrono::system_clock::time_point(1'772'352'942'123'600us), kRun, 1);
  EXPECT_EQ(name, "events-00000001772352942124-6F9619FF-8B86-D011-B42D-00C04FC964FF-1.ndjson");
}

TEST(DiagnosticJournalWriter, ByteBudgetLeavesRoomForCoverage) {
  struct Case {
    std::int64_t total;
    std::int64_t budget;
  };
  // The budget is the total less 256 bytes kept back for coverage, never below 1: 33'554'432 gives
  // 33'554'176, while 257, 256, 0 and the minimum int64 all give 1.
  for (auto c :
       {Case{33'554'432, 33'554'176}, Case{257, 1}, Case{256, 1}, Case{0, 1}, Case{INT64_MIN, 1}}) {
    DiagnosticJournalLimits limits;
    limits.totalBytes = c.total;
    EXPECT_EQ(DiagnosticJournalWriter::byteBudget(limits), c.budget) << c.total;
  }
}

TEST(DiagnosticJournalWriter, FirstAppendCreatesSegmentOneWithPrivateModes) {
  WriterFixture fixture;
  auto writer = fixture.make();
  EXPECT_FALSE(fs::exists(fixture.directory));  // nothing before the first write
  auto result = writer->append(fixture.batch(1, 3));
  EXPECT_EQ(result.written, 3);
  EXPECT_EQ(result.dropped, 0);
  // storedBytes counts bytes on disk, here three lines of lineLength each.
  EXPECT_EQ(result.storedBytes, static_cast<std::int64_t>(3 * fixture.lineLength()));
  auto names = fixture.segments();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], DiagnosticJournalWriter::segmentName(fixture.wall.now(), kRun, 1));
  // The directory is created owner-only (0700) and the segment owner read-write (0600).
  EXPECT_EQ(fileMode(fixture.directory), 0700u);
  EXPECT_EQ(fileMode(fixture.directory / names[0]), 0600u);
  auto contents = readFile(fixture.directory / names[0]);
  EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), 3);
  DiagnosticEncoder encoder;
  EXPECT_EQ(contents.substr(0, contents.find('\n')), fixture.record(1).encodeLine(encoder));
}

TEST(DiagnosticJournalWriter, RotatesBeforeALineWouldOverflowTheSegment) {
  WriterFixture fixture;
  // A segment holds exactly two lines, so the third line would overflow it and must open index 2
  // instead.
  fixture.limits.segmentBytes = static_cast<std::int64_t>(2 * fixture.lineLength());
  auto writer = fixture.make();
  writer->append(fixture.batch(1, 2));
  EXPECT_EQ(fixture.segments().size(), 1u);
  // Moves the wall clock so the second segment's stamp differs from the first.
  fixture.wall.advance(1ms);
  writer->append(fixture.batch(3, 1));
  auto names = fixture.segments();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[1].find(kRun.description() + "-2.ndjson"), std::string::npos);
}

TEST(DiagnosticJournalWriter, DropsLinesTooLongForTheLimits) {
  struct Case {
    const char* name;
    std::size_t buckets;
    std::int64_t segmentBytes;
    std::int64_t dropped;
  };
  WriterFixture probe;
  std::int64_t line = static_cast<std::int64_t>(probe.lineLength());
  // A line exactly the segment size fits and one byte less drops it; 400 buckets push the line
  // past 1024 bytes and it is dropped even with a 1 MiB segment, so a line cap exists apart from
  // segmentBytes.
  std::vector<Case> cases{
      {"fits", 0, line, 0},
      {"one byte over the segment", 0, line - 1, 1},
      {"above 1024 bytes", 400, 1 << 20, 1},
  };
  for (const auto& c : cases) {
    WriterFixture fixture;
    fixture.limits.segmentBytes = c.segmentBytes;
    auto writer = fixture.make();
    auto record = fixture.record(1);
    if (c.buckets) record.event.metrics.buckets = std::vector<std::uint64_t>(c.buckets, 0);
    auto result = writer->append({record});
    EXPECT_EQ(result.dropped, c.dropped) << c.name;
    // Each case appends one record, so written is 1 minus dropped.
    EXPECT_EQ(result.written, 1 - c.dropped) << c.name;
  }
}

TEST(DiagnosticJournalWriter, RepairsATornLastLineOnceAtStart) {
  struct Case {
    const char* name;
    std::string tail;
    std::size_t removed;   // bytes cut off
    std::int64_t damaged;  // unreadable lines left for the snapshot
  };
  // The torn case cuts 16 bytes back to the last line feed, leaving the two whole lines intact.
  std::vector<Case> cases{
      {"complete", "", 0, 0},
      {"torn", "{\"event\":{\"conte", 16, 0},
      // The last 4096 bytes hold no line feed: that whole tail goes, the rest
      // of the torn line stays and reads as damaged.
      {"no line feed in the tail", std::string(5000, 'x'), 4096, 1},
  };
  for (const auto& c : cases) {
    WriterFixture fixture;
    auto path = fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1),
                                     fixture.batch(1, 2, kEarlierRun), c.tail);
    auto before = fs::file_size(path);
    ::chmod(path.c_str(), 0644);
    auto writer = fixture.make();
    std::stop_source cancellation;
    auto snapshot = writer->readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token());
    // The writer's recoveredLines counts repaired tails, one per cut segment; the snapshot adds
    // the damaged lines it skips while reading.
    std::int64_t repaired = c.removed > 0 ? 1 : 0;
    EXPECT_EQ(writer->recoveredLines(), repaired) << c.name;
    EXPECT_EQ(snapshot.recoveredLines, repaired + c.damaged) << c.name;
    EXPECT_EQ(fs::file_size(path), before - c.removed) << c.name;
    EXPECT_EQ(snapshot.records.size(), 2u) << c.name;
    EXPECT_EQ(fileMode(path), 0600u) << c.name;
    // Repair happens once: a second read finds nothing more to cut.
    writer->readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token());
    EXPECT_EQ(writer->recoveredLines(), repaired) << c.name;
  }
}

TEST(DiagnosticJournalWriter, EvictsOldestSegmentsOfEarlierRunsToTheBudget) {
  WriterFixture fixture;
  std::int64_t line = static_cast<std::int64_t>(fixture.lineLength());
  // Budget = totalBytes − 256 = three lines; two planted one-line segments plus two new lines make
  // four, so exactly one earlier segment must go.
  fixture.limits.totalBytes = 256 + 3 * line;
  auto oldest =
      fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1), fixture.batch(1, 1, kEarlierRun));
  auto older =
      fixture.plantSegment(oldSegmentName(2, kEarlierRun, 2), fixture.batch(2, 1, kEarlierRun));
  // Eviction follows modification time, oldest first.
  setModified(oldest, fixture.wall.now() - 2h);
  setModified(older, fixture.wall.now() - 1h);
  auto writer = fixture.make();
  auto result = writer->append(fixture.batch(1, 2));
  EXPECT_EQ(result.written, 2);
  EXPECT_EQ(result.storedBytes, 3 * line);
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_TRUE(fs::exists(older));
  ASSERT_TRUE(writer->coverage());
  // evictedThrough is the evicted segment's modification time floored to whole seconds.
  EXPECT_EQ(writer->coverage()->evictedThrough,
            std::chrono::floor<std::chrono::seconds>(fixture.wall.now() - 2h));
  EXPECT_EQ(writer->coverage()->lastEvictedRun, kEarlierRun);
  EXPECT_FALSE(writer->evictedCurrentRun());

  // The current segment itself is never deleted, even when a line must then be dropped.
  auto second = writer->append(fixture.batch(3, 2));
  // Before this append the current segment has two lines and older one; evicting older leaves room
  // for one more line within three, and the other line is dropped because the current segment is
  // kept.
  EXPECT_EQ(second, (DiagnosticJournalWriter::AppendResult{1, 1, 3 * line}));
  auto names = fixture.segments();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(*writer->currentSegment(), fixture.directory / names[0]);

  // The coverage marker is also persisted to coverage.json, owner read-write.
  auto coverage = parseJson(readFile(fixture.directory / "coverage.json"));
  EXPECT_EQ(coverage["lastEvictedRun"], kEarlierRun.description());
  EXPECT_EQ(fileMode(fixture.directory / "coverage.json"), 0600u);
}

TEST(DiagnosticJournalWriter, DeletesSegmentsPastRetentionWithinBudget) {
  WriterFixture fixture;
  auto stale =
      fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1), fixture.batch(1, 1, kEarlierRun));
  auto fresh =
      fixture.plantSegment(oldSegmentName(2, kEarlierRun, 2), fixture.batch(2, 1, kEarlierRun));
  auto alsoStale =
      fixture.plantSegment(oldSegmentName(3, kEarlierRun, 3), fixture.batch(3, 1, kEarlierRun));
  // With default limits, an age of 7 days and 1 s is past retention and 6 days is within it.
  setModified(stale, fixture.wall.now() - 7 * 24h - 1s);
  setModified(fresh, fixture.wall.now() - 6 * 24h);
  setModified(alsoStale, fixture.wall.now() - 8 * 24h);
  auto writer = fixture.make();
  writer->append(fixture.batch(1, 1));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(alsoStale));  // an old segment after a kept one goes too
}

TEST(DiagnosticJournalWriter, CoverageOfASegmentWithoutRunNamesARandomRun) {
  WriterFixture fixture;
  // A retention of 10 makes the hour-old planted segment expire, so coverage is recorded for a
  // file whose name carries no run.
  fixture.limits.retention = 10;
  auto odd = fixture.plantSegment("events-odd.ndjson", {});
  setModified(odd, fixture.wall.now() - 1h);
  auto writer = fixture.make();
  writer->append(fixture.batch(1, 1));
  ASSERT_TRUE(writer->coverage());
  // With no run in the name, the recorded run is generated and matches neither known run.
  EXPECT_NE(writer->coverage()->lastEvictedRun, kRun);
  EXPECT_NE(writer->coverage()->lastEvictedRun, kEarlierRun);
}

TEST(DiagnosticJournalWriter, ReadsCoverageLeftByAnEarlierRun) {
  struct Case {
    const char* name;
    std::string contents;
    bool read;
  };
  std::string valid =
      R"({"evictedThrough":794045742.5,"lastEvictedRun":")" + kRun.description() + R"("})";
  // Oversized files, non-JSON text and dates the clock type cannot hold are all ignored and leave
  // no coverage.
  std::vector<Case> cases{
      {"valid", valid, true},
      {"too large", valid + std::string(300, ' '), false},
      {"not json", "garbage", false},
      {"date out of range",
       R"({"evictedThrough":1e300,"lastEvictedRun":")" + kRun.description() + R"("})", false},
  };
  for (const auto& c : cases) {
    WriterFixture fixture;
    fs::create_directories(fixture.directory);
    writeFile(fixture.directory / "coverage.json", c.contents);
    auto writer = fixture.make();
    std::stop_source cancellation;
    auto snapshot =
        writer->readSnapshot(DiagnosticRange::currentRun, 0, 0, cancellation.get_token());
    EXPECT_EQ(writer->coverage().has_value(), c.read) << c.name;
    EXPECT_EQ(snapshot.truncated, c.read) << c.name;  // it names this very run
    if (c.read) {
      // 2026-03-01T08:15:42.5Z as seconds since 2001-01-01.
      EXPECT_EQ(writer->coverage()->evictedThrough, FakeWall::start() + 500ms) << c.name;
    }
  }
}

TEST(DiagnosticJournalWriter, RefusesAppendsForTenSecondsAfterAFailure) {
  WriterFixture fixture;
  // A regular file where a parent directory is needed makes directory creation fail.
  writeFile(fixture.temporary.path() / "blocked", "");
  fixture.directory = fixture.temporary.path() / "blocked" / "Diagnostics";
  auto writer = fixture.make();
  // The failure is stamped at monotonic 1'000; the refusal lasts until 1'000 + 10'000'000'000,
  // which is ten seconds in nanoseconds.
  fixture.monotonic.set(1'000);
  EXPECT_THROW(writer->append(fixture.batch(1, 1)), std::system_error);

  // Within the period the disk is not even tried: the storage error comes at once.
  fs::remove(fixture.temporary.path() / "blocked");
  // One nanosecond short of ten seconds: still refused, though the obstacle is gone.
  fixture.monotonic.set(1'000 + 10'000'000'000ull - 1);
  try {
    writer->append(fixture.batch(1, 1));
    FAIL() << "not refused";
  } catch (const DiagnosticExportError& error) {
    EXPECT_EQ(error.value(), DiagnosticExportError::Case::storage);
  }
  // The directory was not created, which shows the disk was not touched during the refusal.
  EXPECT_FALSE(fs::exists(fixture.directory));
  // A wall clock set back changes nothing about the period.
  fixture.wall.advance(-1h);
  // Exactly ten seconds after the failure, appends resume.
  fixture.monotonic.set(1'000 + 10'000'000'000ull);
  EXPECT_EQ(writer->append(fixture.batch(1, 1)).written, 1);
}

TEST(DiagnosticJournalWriter, NeverFollowsPlantedLinks) {
  WriterFixture fixture;
  fs::create_directories(fixture.directory);
  auto victim = fixture.temporary.path() / "victim";
  writeFile(victim, "precious");
  // A link with a segment's name is no segment: neither repaired, read nor evicted.
  fs::create_symlink(victim, fixture.directory / oldSegmentName(1, kEarlierRun, 1));
  // The next segment's name is taken by a link: it is replaced, not written through.
  fs::create_symlink(victim, fixture.directory /
                                 DiagnosticJournalWriter::segmentName(fixture.wall.now(), kRun, 1));
  // A linked coverage.json is not read, so no coverage is loaded.
  fs::create_symlink(victim, fixture.directory / "coverage.json");
  auto writer = fixture.make();
  EXPECT_EQ(writer->append(fixture.batch(1, 1)).written, 1);
  std::stop_source cancellation;
  // Only the freshly written record comes back; the link posing as an earlier segment contributes
  // nothing.
  auto snapshot = writer->readSnapshot(DiagnosticRange::day, 1, 0, cancellation.get_token());
  EXPECT_EQ(snapshot.records.size(), 1u);
  EXPECT_FALSE(writer->coverage());
  // The link target is unchanged after every write, repair and eviction pass.
  EXPECT_EQ(readFile(victim), "precious");
}

TEST(DiagnosticJournalWriter, SnapshotSelectsByRangeAndCutoff) {
  WriterFixture fixture;
  auto stale =
      fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1), fixture.batch(1, 2, kEarlierRun));
  // An age of 901 s falls outside the recent range; 60 s falls inside.
  setModified(stale, fixture.wall.now() - 901s);
  auto recent =
      fixture.plantSegment(oldSegmentName(2, kEarlierRun, 2), fixture.batch(7, 1, kEarlierRun));
  setModified(recent, fixture.wall.now() - 60s);
  auto writer = fixture.make();
  writer->append(fixture.batch(1, 4));
  std::stop_source cancellation;

  // currentRun with cutoff 3 keeps this run's sequences up to 3; cutoff and dropped are passed
  // back as given.
  auto current = writer->readSnapshot(DiagnosticRange::currentRun, 3, 9, cancellation.get_token());
  EXPECT_EQ(sequences(current), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(current.cutoff, 3u);
  EXPECT_EQ(current.dropped, 9u);
  EXPECT_FALSE(current.truncated);

  auto recentRange = writer->readSnapshot(DiagnosticRange::recent, 4, 0, cancellation.get_token());
  ASSERT_EQ(recentRange.records.size(), 5u);  // the stale segment is skipped unread
  // Ordered by run text, then sequence.
  EXPECT_EQ(recentRange.records[0].runID, kEarlierRun);
  EXPECT_EQ(recentRange.records[0].sequence, 7u);
  EXPECT_EQ(recentRange.records[4].sequence, 4u);

  // The day range reads both planted segments, 2 + 1 + 4 = 7; the earlier run's sequence 7
  // survives cutoff 4, so the cutoff limits only the current run.
  auto day = writer->readSnapshot(DiagnosticRange::day, 4, 0, cancellation.get_token());
  EXPECT_EQ(day.records.size(), 7u);
}

TEST(DiagnosticJournalWriter, SnapshotSkipsDamagedLinesAndDuplicates) {
  WriterFixture fixture;
  DiagnosticEncoder encoder;
  auto first = fixture.record(1, kEarlierRun);
  auto second = fixture.record(2, kEarlierRun);
  auto duplicate = first;
  duplicate.event.elapsedNs = 999;  // the later copy in directory order wins
  std::string schema2 = second.encodeLine(encoder);
  // 18 is the length of "schema_version":1; a line with version 2 counts as damaged.
  schema2.replace(schema2.find("\"schema_version\":1"), 18, "\"schema_version\":2");
  fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1), {first});
  fixture.plantSegment(oldSegmentName(2, kEarlierRun, 2), {}, "not json\n" + schema2 + "\n\n");
  fixture.plantSegment(oldSegmentName(3, kEarlierRun, 3), {duplicate, second});
  auto writer = fixture.make();
  std::stop_source cancellation;
  auto snapshot = writer->readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token());
  // Two damaged lines, the non-JSON one and the version-2 one; the blank line is not counted.
  EXPECT_EQ(snapshot.recoveredLines, 2);
  ASSERT_EQ(snapshot.records.size(), 2u);
  // Duplicates are matched by run and sequence.
  EXPECT_EQ(snapshot.records[0].event.elapsedNs, 999u);
  EXPECT_EQ(snapshot.records[1].sequence, 2u);
}

TEST(DiagnosticJournalWriter, SnapshotLimitsKeepTheNewestLines) {
  struct Case {
    const char* name;
    std::int64_t records;
    std::int64_t bytesInLines;
    std::size_t kept;
  };
  // snapshotBytes is set in whole lines; whichever limit is tighter decides, and the oldest lines
  // go first.
  std::vector<Case> cases{
      {"record limit", 3, 1'000, 3},
      {"byte limit", 100, 2, 2},
      {"both roomy", 100, 100, 5},
  };
  for (const auto& c : cases) {
    WriterFixture fixture;
    auto line = static_cast<std::int64_t>(fixture.lineLength());
    fixture.limits.snapshotRecords = c.records;
    fixture.limits.snapshotBytes = c.bytesInLines * line;
    auto writer = fixture.make();
    writer->append(fixture.batch(1, 5));
    std::stop_source cancellation;
    auto snapshot =
        writer->readSnapshot(DiagnosticRange::currentRun, 5, 0, cancellation.get_token());
    EXPECT_EQ(snapshot.records.size(), c.kept) << c.name;
    EXPECT_EQ(snapshot.truncated, c.kept < 5) << c.name;
    // The newest record survives every limit.
    EXPECT_EQ(snapshot.records.back().sequence, 5u) << c.name;
  }
}

TEST(DiagnosticJournalWriter, SnapshotSkipsOversizedSegmentsAndStopsOnCancellation) {
  WriterFixture fixture;
  fixture.limits.segmentBytes = 4096;
  // Twelve lines exceed the 4096-byte segment limit, so the whole segment is skipped and the
  // snapshot is marked truncated.
  fixture.plantSegment(oldSegmentName(1, kEarlierRun, 1), fixture.batch(1, 12, kEarlierRun));
  auto writer = fixture.make();
  std::stop_source cancellation;
  auto snapshot = writer->readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token());
  EXPECT_TRUE(snapshot.records.empty());
  EXPECT_TRUE(snapshot.truncated);
  // A stop requested before the read makes it throw rather than return a partial snapshot.
  cancellation.request_stop();
  EXPECT_THROW(writer->readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token()),
               CancellationError);
}
