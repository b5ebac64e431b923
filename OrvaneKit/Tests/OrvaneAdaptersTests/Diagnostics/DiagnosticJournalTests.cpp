/*
 * Tests DiagnosticJournal, which numbers and time-stamps records in memory and writes them in
 * batches through a delayed flush. The fixture injects fake wall and monotonic clocks and a
 * ManualDiagnosticTimer, so a flush runs only when a test advances the timer. block() makes the
 * journal directory impossible to create. Together these let tests drive ring overflow, failed
 * writes and their 10 s retry, and the refusals of flush and snapshot. WriterBlocker occupies the
 * journal's writer queue. That lets a test issue snapshot or flush requests while queued work
 * cannot run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <latch>
#include <memory>
#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournal.hpp"
#include "OrvaneAdapters/Diagnostics/ManualDiagnosticTimer.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct JournalFixture {
  TemporaryDirectory temporary;
  fs::path directory = temporary.path() / "Diagnostics";
  FakeWall wall = FakeWall::atSystemTime();
  FakeMonotonic monotonic;
  std::shared_ptr<ManualDiagnosticTimer> timer = std::make_shared<ManualDiagnosticTimer>();
  DiagnosticJournalLimits limits;

  // Each call builds a new journal over the current directory field, so block() has to come before
  // make() to take effect.
  std::unique_ptr<DiagnosticJournal> make() {
    DiagnosticJournal::Options options;
    options.monotonic = monotonic.clock();
    options.timer = timer;
    options.queueLabel = "test.journal";
    return std::make_unique<DiagnosticJournal>(directory, kRun, limits, wall.clock(),
                                               std::move(options));
  }

  // Runs the delayed flushes that are due and waits for them.
  void fire(DiagnosticJournal& journal, std::chrono::nanoseconds by) {
    // Advancing the manual timer runs the tasks that are due. Waiting for idle then lets the
    // writes they queued finish before the test checks status.
    timer->advance(by);
    journal.waitUntilIdle();
  }

  // Makes the journal directory impossible to create until unblocked.
  void block() {
    // A regular file cannot be a parent directory, so any attempt to create blocker/Diagnostics
    // fails. unblock() deletes the file so the same path becomes creatable.
    writeFile(temporary.path() / "blocker", "");
    directory = temporary.path() / "blocker" / "Diagnostics";
  }
  void unblock() { fs::remove(temporary.path() / "blocker"); }
};

std::vector<std::uint64_t> sequences(const std::vector<DiagnosticRecord>& records) {
  std::vector<std::uint64_t> result;
  for (const auto& record : records) result.push_back(record.sequence);
  return result;
}

// Uses a separate writer under a random run id, so it sees only what reached disk, never the
// journal's memory.
std::vector<DiagnosticRecord> readAll(JournalFixture& fixture) {
  DiagnosticJournalLimits limits;
  DiagnosticJournalWriter reader(fixture.directory, UUID::random(), limits, fixture.wall.clock(),
                                 fixture.monotonic.clock());
  std::stop_source cancellation;
  return reader.readSnapshot(DiagnosticRange::day, 0, 0, cancellation.get_token()).records;
}

// Holds the writer queue busy until released. The latches are shared with the
// queued task, which may still be leaving release_.wait() when the blocker is
// gone.
class WriterBlocker {
 public:
  explicit WriterBlocker(DiagnosticJournal& journal) {
    // The task counts down started and then waits for release. The constructor waits for started,
    // so once it returns the queue is occupied.
    journal.writerQueue().post([latches = latches_] {
      latches->started.count_down();
      latches->release.wait();
    });
    latches_->started.wait();
  }
  // Releasing in the destructor frees the queue even when a test fails early.
  ~WriterBlocker() { release(); }
  void release() {
    // released_ keeps count_down from running twice on a latch of count 1, which would be
    // undefined behaviour.
    if (!released_) {
      released_ = true;
      latches_->release.count_down();
    }
  }

 private:
  struct Latches {
    std::latch started{1};
    std::latch release{1};
  };
  std::shared_ptr<Latches> latches_ = std::make_shared<Latches>();
  bool released_ = false;
};

}  // namespace

TEST(DiagnosticJournal, NumbersStampsAndReturnsEveryRecord) {
  JournalFixture fixture;
  auto journal = fixture.make();
  // Sequences start at 1 and the wall time is taken at record time; the 1.5 s advance shows in the
  // second stamp only.
  auto first = journal->record(routineEvent());
  fixture.wall.advance(1500ms);
  auto second = journal->record(importantEvent());
  EXPECT_EQ(first.runID, kRun);
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(second.sequence, 2u);
  EXPECT_EQ(first.schemaVersion, 1);
  EXPECT_EQ(second.wallTimeUTC, fixture.wall.now());
  EXPECT_EQ(first.event, routineEvent());
  EXPECT_FALSE(fs::exists(fixture.directory));  // nothing touches the disk yet
}

TEST(DiagnosticJournal, WritesOneBatchASecondAfterTheFirstUnwrittenRecord) {
  JournalFixture fixture;
  auto journal = fixture.make();
  journal->record(routineEvent());
  // The first unwritten record schedules a single flush 1 s out; later records join it.
  EXPECT_EQ(fixture.timer->pendingCount(), 1u);
  EXPECT_EQ(fixture.timer->nextDelay(), std::chrono::nanoseconds(1s));
  journal->record(importantEvent());
  journal->record(routineEvent());
  EXPECT_EQ(fixture.timer->pendingCount(), 1u);  // no second flush while one is pending

  // At 999 ms nothing has fired and all three records are pending. The extra 1 ms reaches the 1 s
  // mark and writes them.
  fixture.fire(*journal, 999ms);
  EXPECT_EQ(journal->status().pending, 3);
  fixture.fire(*journal, 1ms);
  auto status = journal->status();
  EXPECT_EQ(status.pending, 0);
  EXPECT_EQ(status.recorded, 3u);
  EXPECT_GT(status.storedBytes, 0);
  EXPECT_TRUE(status.storageAvailable);
  // Important and routine records interleaved: the batch is in sequence order.
  EXPECT_EQ(sequences(readAll(fixture)), (std::vector<std::uint64_t>{1, 2, 3}));

  journal->record(routineEvent());
  EXPECT_EQ(fixture.timer->pendingCount(), 1u);  // the next record schedules anew
}

TEST(DiagnosticJournal, FullRingsLoseTheirOldestRecord) {
  struct Case {
    const char* name;
    std::int64_t normalCapacity;
    std::int64_t importantCapacity;
    int routine;
    int important;
    std::int64_t pending;
    std::uint64_t dropped;
  };
  // Routine overflows: 4 routine in capacity 3 drops 1, and 2 important fit, so 3 + 2 = 5 pending.
  // Important overflows: 4 important in capacity 2 drops 2, giving 1 + 2 = 3 pending. Capacities
  // of 0 and -5 each still hold one record, so 3 + 3 records leave 2 pending and 4 dropped.
  std::vector<Case> cases{
      {"routine overflows", 3, 2, 4, 2, 5, 1},
      {"important overflows", 3, 2, 1, 4, 3, 2},
      {"zero capacity holds one", 0, -5, 3, 3, 2, 4},
  };
  for (const auto& c : cases) {
    JournalFixture fixture;
    fixture.limits.normalCapacity = c.normalCapacity;
    fixture.limits.importantCapacity = c.importantCapacity;
    auto journal = fixture.make();
    for (int i = 0; i < c.routine; ++i) journal->record(routineEvent());
    for (int i = 0; i < c.important; ++i) journal->record(importantEvent());
    auto status = journal->status();
    EXPECT_EQ(status.pending, c.pending) << c.name;
    EXPECT_EQ(status.dropped, c.dropped) << c.name;
  }
}

TEST(DiagnosticJournal, KeepsTheNewestOfAFullRing) {
  JournalFixture fixture;
  fixture.limits.normalCapacity = 2;
  auto journal = fixture.make();
  for (int i = 0; i < 4; ++i) journal->record(routineEvent());
  journal->flush();
  // With capacity 2, records 1 and 2 were pushed out by 3 and 4.
  EXPECT_EQ(sequences(readAll(fixture)), (std::vector<std::uint64_t>{3, 4}));
}

TEST(DiagnosticJournal, DoesNotKeepAnOversizedHistogram) {
  JournalFixture fixture;
  auto journal = fixture.make();
  auto thirteen = routineEvent(DiagnosticOperation::mailbox,
                               DiagnosticMetrics{.buckets = std::vector<std::uint64_t>(13, 1)});
  // A 13-bucket histogram is dropped but still uses up sequence 1, schedules no flush and counts
  // as dropped. The 12-bucket one is accepted as sequence 2.
  auto record = journal->record(thirteen);
  EXPECT_EQ(record.sequence, 1u);
  EXPECT_EQ(fixture.timer->pendingCount(), 0u);
  EXPECT_EQ(journal->status().dropped, 1u);
  EXPECT_EQ(journal->status().pending, 0);

  auto twelve = routineEvent(DiagnosticOperation::mailbox,
                             DiagnosticMetrics{.buckets = std::vector<std::uint64_t>(12, 1)});
  EXPECT_EQ(journal->record(twelve).sequence, 2u);
  EXPECT_EQ(journal->status().pending, 1);
}

TEST(DiagnosticJournal, AFailedWriteKeepsTheRecordsAndRetriesTenSecondsLater) {
  JournalFixture fixture;
  fixture.block();
  fixture.limits.normalCapacity = 3;
  auto journal = fixture.make();
  journal->record(routineEvent());
  journal->record(routineEvent());
  // The write fails, both records stay pending, nothing counts as recorded, and the next attempt
  // is scheduled 10 s out.
  fixture.fire(*journal, 1s);

  auto status = journal->status();
  EXPECT_FALSE(status.storageAvailable);
  EXPECT_EQ(status.pending, 2);
  EXPECT_EQ(status.recorded, 0u);
  EXPECT_EQ(fixture.timer->nextDelay(), std::chrono::nanoseconds(10s));

  // Records made meanwhile join the put-back batch within the ring's capacity.
  journal->record(routineEvent());
  journal->record(routineEvent());
  EXPECT_EQ(journal->status().pending, 3);
  EXPECT_EQ(journal->status().dropped, 1u);
  EXPECT_EQ(fixture.timer->pendingCount(), 1u);

  // The retry runs without any new event once the disk is back.
  fixture.unblock();
  fixture.monotonic.advance(10s);
  fixture.fire(*journal, 10s);
  status = journal->status();
  EXPECT_TRUE(status.storageAvailable);
  EXPECT_EQ(status.pending, 0);
  EXPECT_EQ(status.recorded, 3u);
  EXPECT_EQ(sequences(readAll(fixture)), (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST(DiagnosticJournal, FlushReportsRecordsLeftUnwritten) {
  JournalFixture fixture;
  fixture.block();
  auto journal = fixture.make();
  // With nothing pending, flush succeeds even though the directory cannot be created.
  journal->flush();  // nothing pending is no failure
  journal->record(importantEvent());
  try {
    journal->flush();
    FAIL() << "a failed write was reported as success";
  } catch (const DiagnosticExportError& error) {
    EXPECT_EQ(error.value(), DiagnosticExportError::Case::storage);
  }
  EXPECT_EQ(journal->status().pending, 1);

  fixture.unblock();
  fixture.monotonic.advance(10s);
  journal->flush();
  EXPECT_EQ(journal->status().pending, 0);
  EXPECT_EQ(journal->status().recorded, 1u);
}

TEST(DiagnosticJournal, FlushGivesUpWhenTheWriterQueueIsHeld) {
  JournalFixture fixture;
  auto journal = fixture.make();
  journal->record(routineEvent());
  std::stop_source source;
  {
    WriterBlocker blocker(*journal);
    source.request_stop();
    // The stop is requested while the queue is held, so flush throws CancellationError. Its queued
    // write is skipped once released, and the record stays pending.
    EXPECT_THROW(journal->flush(source.get_token()), CancellationError);
  }
  journal->waitUntilIdle();
  EXPECT_EQ(journal->status().pending, 1);  // the abandoned flush was skipped
}

TEST(DiagnosticJournal, RefusesASecondSnapshotUntilTheFirstHasEnded) {
  JournalFixture fixture;
  auto journal = fixture.make();
  {
    WriterBlocker blocker(*journal);
    try {
      // A 0 s timeout cannot outlast the held queue, so the snapshot times out. Its queued work is
      // still waiting, so the next request is refused as busy instead of waiting.
      journal->snapshot(DiagnosticRange::currentRun, 0s);
      FAIL() << "no time-out";
    } catch (const DiagnosticExportError& error) {
      EXPECT_EQ(error.value(), DiagnosticExportError::Case::timedOut);
    }
    try {
      journal->snapshot(DiagnosticRange::currentRun, 5s);
      FAIL() << "not refused";
    } catch (const DiagnosticExportError& error) {
      EXPECT_EQ(error.value(), DiagnosticExportError::Case::busy);
    }
  }
  journal->waitUntilIdle();
  EXPECT_NO_THROW(journal->snapshot(DiagnosticRange::currentRun, 5s));
}

TEST(DiagnosticJournal, SnapshotMergesDiskAndMemoryUpToTheCutoff) {
  JournalFixture fixture;
  auto journal = fixture.make();
  journal->record(routineEvent());
  journal->record(routineEvent());
  journal->flush();
  journal->record(importantEvent());
  std::future<DiagnosticJournalSnapshot> result;
  {
    WriterBlocker blocker(*journal);
    // The snapshot is issued while the queue is held. Once its task shows as queued, record 4 is
    // made, after the cutoff was fixed at 3.
    result = std::async(std::launch::async, [&] {
      return journal->snapshot(DiagnosticRange::currentRun, 30s, std::stop_token{});
    });
    // Records made after the snapshot was asked for are left out.
    ASSERT_TRUE(
        orvane::testing::eventually([&] { return journal->writerQueue().pendingCount() > 0; }));
    journal->record(routineEvent());
  }
  auto snapshot = result.get();
  EXPECT_EQ(snapshot.cutoff, 3u);
  EXPECT_EQ(sequences(snapshot.records), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_FALSE(snapshot.truncated);
  // The snapshot's own flush wrote the later record too; it stays out all the same.
  EXPECT_EQ(journal->status().recorded, 4u);
}

TEST(DiagnosticJournal, SnapshotOfAnUnreadableDiskKeepsTheMemoryRecords) {
  JournalFixture fixture;
  fixture.block();
  auto journal = fixture.make();
  journal->record(routineEvent());
  journal->record(routineEvent());
  // With disk unreadable, the snapshot returns the memory records and marks itself truncated.
  auto snapshot = journal->snapshot(DiagnosticRange::currentRun, 5s);
  EXPECT_EQ(sequences(snapshot.records), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(snapshot.truncated);
  EXPECT_EQ(snapshot.cutoff, 2u);
}

TEST(DiagnosticJournal, SnapshotRangesFilterMemoryRecordsByAge) {
  JournalFixture fixture;
  fixture.block();  // everything stays in memory
  auto journal = fixture.make();
  journal->record(routineEvent());  // 1: will be 20 minutes old
  fixture.wall.advance(20min);
  journal->record(routineEvent());  // 2: fresh
  auto recent = journal->snapshot(DiagnosticRange::recent, 5s);
  // Record 1 is 20 minutes old and falls outside the recent range; the currentRun range keeps it.
  EXPECT_EQ(sequences(recent.records), (std::vector<std::uint64_t>{2}));
  auto current = journal->snapshot(DiagnosticRange::currentRun, 5s);
  EXPECT_EQ(sequences(current.records), (std::vector<std::uint64_t>{1, 2}));
}

TEST(DiagnosticJournal, SnapshotKeepsTheNewestRecordsByWallTime) {
  JournalFixture fixture;
  fixture.block();  // everything stays in memory
  fixture.limits.snapshotRecords = 3;
  auto journal = fixture.make();
  auto start = fixture.wall.now();
  // Wall times out of sequence order, as after the clock was set back.
  for (auto offset : {4s, 0s, 1s, 3s, 2s}) {
    // Stores an absolute time into the fake wall clock, which lets the clock go backwards.
    fixture.wall.ns->store(
        std::chrono::duration_cast<std::chrono::nanoseconds>((start + offset).time_since_epoch())
            .count());
    journal->record(routineEvent());
  }
  auto snapshot = journal->snapshot(DiagnosticRange::currentRun, 5s);
  // Sequences 1–5 carry offsets 4, 0, 1, 3 and 2 s. The three newest by wall time are 1 (4 s), 4
  // (3 s) and 5 (2 s), returned in sequence order, and dropping the rest marks the snapshot
  // truncated.
  EXPECT_EQ(sequences(snapshot.records), (std::vector<std::uint64_t>{1, 4, 5}));
  EXPECT_TRUE(snapshot.truncated);
}

TEST(DiagnosticJournal, DestroyingTheJournalLeavesLateTimersHarmless) {
  JournalFixture fixture;
  auto journal = fixture.make();
  journal->record(routineEvent());
  journal.reset();
  // The flush scheduled before destruction fires afterwards and must not write, so the directory
  // never appears.
  fixture.timer->advance(1s);  // must not touch the destroyed journal
  EXPECT_FALSE(fs::exists(fixture.directory));
}

TEST(DiagnosticJournal, WritesWithItsOwnTimerThread) {
  TemporaryDirectory temporary;
  // No Options are passed, so the journal uses its own timer and clock; flush still writes without
  // any manual timer.
  DiagnosticJournal journal(temporary.path() / "Diagnostics", kRun, DiagnosticJournalLimits{},
                            systemDiagnosticWallClock());
  journal.record(routineEvent());
  journal.flush();
  EXPECT_EQ(journal.status().recorded, 1u);
}
