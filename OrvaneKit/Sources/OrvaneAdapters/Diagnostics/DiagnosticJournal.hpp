#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticJournalLimits.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalSnapshot.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalWriter.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticTimer.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The bounded, persistent memory of one run's diagnostics events.
//
// record() numbers each event, stamps it with the wall time and keeps it in
// one of two rings (important events have their own, so that a flood of
// routine events cannot push them out). One second after the first record
// that finds no flush pending, the pending records go in one batch to the
// segment writer on the journal's own serial writer queue. A failed write puts
// the batch back into the rings, shows storage as unavailable and retries ten
// seconds later. snapshot() merges what is on disk with what is still in
// memory for the exporter.
//
// record() and status() may be called from any thread and never wait for the
// disk; all file access runs on the writer queue. Destroying the journal
// flushes nothing: call flush() first.
class DiagnosticJournal {
 public:
  static constexpr std::chrono::seconds kFlushDelay{1};
  static constexpr std::chrono::seconds kRetryDelay{10};
  static constexpr std::chrono::seconds kFlushTimeout{2};
  // An event whose histogram has more buckets than this is not kept.
  static constexpr std::size_t kMaxHistogramBuckets = 12;

  struct Options {
    // The monotonic clock of the writer's refusal period after a failed write.
    DiagnosticClock monotonic = DiagnosticClock::continuous();
    // Runs the delayed flushes; none gives the journal a timer thread of its own.
    std::shared_ptr<DiagnosticTimer> timer;
    // The writer queue's label: the application's identifier and a suffix.
    std::string queueLabel = "OrvaneRuzezuv.diagnostic-writer";
  };

  // Touches no file: the writer prepares the directory at its first write or
  // snapshot.
  DiagnosticJournal(std::filesystem::path directory, UUID runID, DiagnosticJournalLimits limits,
                    DiagnosticWallClock wallClock, Options options);
  DiagnosticJournal(std::filesystem::path directory, UUID runID, DiagnosticJournalLimits limits,
                    DiagnosticWallClock wallClock);
  ~DiagnosticJournal();
  DiagnosticJournal(const DiagnosticJournal&) = delete;
  DiagnosticJournal& operator=(const DiagnosticJournal&) = delete;

  const UUID& runID() const { return runID_; }
  const DiagnosticJournalLimits& limits() const { return limits_; }
  const std::filesystem::path& directory() const { return directory_; }

  // Makes the record of `event` and keeps it. The record is returned also
  // when it was not kept (an event with more than kMaxHistogramBuckets
  // buckets): its sequence number is spent either way. Never fails.
  DiagnosticRecord record(const DiagnosticEvent& event);

  // mode standard and no expiry (the runtime puts in the policy's), recorded =
  // records written, dropped, pending = records in both rings, stored bytes,
  // whether the last write succeeded.
  DiagnosticStatus status() const;

  // Writes what the rings hold, on the writer queue, within kFlushTimeout.
  // Throws DiagnosticExportError::timedOut() when that passes first,
  // CancellationError on a stop request, and DiagnosticExportError::storage()
  // when the write failed and the records are still pending (they stay in the
  // rings and a retry is scheduled). Records the writer could not take (too
  // long, over the budget) are dropped and counted, not a failure.
  void flush(const std::stop_token& stop = TaskContext::current().stopToken);

  // The records of `range` from disk and memory, each record once, ordered by
  // run and sequence; records made after the call are left out. Throws
  // DiagnosticExportError::busy() while another snapshot is still at work
  // (also one that its caller gave up on), timedOut() when `timeout` passes
  // first, CancellationError on a stop request. A disk that cannot be
  // read gives the in-memory records only, marked truncated.
  DiagnosticJournalSnapshot snapshot(
      DiagnosticRange range, std::chrono::nanoseconds timeout,
      const std::stop_token& stop = TaskContext::current().stopToken);

  // Returns when everything posted to the writer queue before it has run;
  // CancellationError on a stop request.
  void waitUntilIdle(const std::stop_token& stop = TaskContext::current().stopToken);

  // The writer queue, for work that must run in order with the journal's
  // writes.
  SerialQueue& writerQueue() { return *queue_; }

 private:
  struct State {
    std::deque<DiagnosticRecord> normal;
    std::deque<DiagnosticRecord> important;
    std::uint64_t sequence = 0;
    std::uint64_t dropped = 0;
    std::uint64_t written = 0;
    std::int64_t storedBytes = 0;
    bool available = true;
    bool scheduled = false;
  };

  // Lets a delayed flush that fires after the journal is gone do nothing.
  struct Liveness {
    std::mutex mutex;
    DiagnosticJournal* journal = nullptr;
  };

  // On the writer queue. False when the batch could not be written and was
  // put back.
  bool flushPending();
  DiagnosticJournalSnapshot snapshotBody(DiagnosticRange range, std::uint64_t cutoff,
                                         const std::stop_token& stop);
  void scheduleFlush(std::chrono::nanoseconds delay);
  std::size_t normalCapacity() const;
  std::size_t importantCapacity() const;

  const std::filesystem::path directory_;
  const UUID runID_;
  const DiagnosticJournalLimits limits_;
  const DiagnosticWallClock wallClock_;

  mutable std::mutex stateMutex_;
  State state_;

  std::mutex busyMutex_;
  bool snapshotBusy_ = false;

  std::shared_ptr<Liveness> liveness_;
  std::unique_ptr<DiagnosticJournalWriter> writer_;
  std::unique_ptr<SerialQueue> queue_;
  std::shared_ptr<DiagnosticTimer> timer_;
};

}  // namespace orvane
