/*
 * Buffers diagnostic records in two in-memory rings, normal and important, under stateMutex_, and
 * writes them through DiagnosticJournalWriter in sequence order from a serial queue. record
 * assigns each record's sequence, evicts the oldest record of its kind when the ring is full, and
 * arms at most one delayed flush on the timer. The timer reaches the journal only through the
 * shared Liveness object, so a callback after destruction posts nothing. A failed write puts the
 * batch back into the rings, marks storage unavailable and schedules a retry. snapshot merges disk
 * and ring records up to a cutoff sequence, each once, newest kept within the snapshot limit.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticJournal.hpp"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "OrvaneAdapters/Diagnostics/DiagnosticWorker.hpp"
#include "OrvaneAdapters/Diagnostics/ThreadDiagnosticTimer.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"

namespace orvane {

namespace {

bool bySequence(const DiagnosticRecord& a, const DiagnosticRecord& b) {
  return a.sequence < b.sequence;
}

// The last `capacity` records of `records` (oldest first) whose importance is
// `important`; counts the others of that kind into `lost`.
std::deque<DiagnosticRecord> lastOfKind(const std::vector<DiagnosticRecord>& records,
                                        bool important, std::size_t capacity, std::uint64_t& lost) {
  std::deque<DiagnosticRecord> ring;
  for (const DiagnosticRecord& record : records) {
    if (record.event.isImportant() != important) continue;
    if (ring.size() == capacity) {
      ring.pop_front();
      lost += 1;
    }
    ring.push_back(record);
  }
  return ring;
}

}  // namespace

DiagnosticJournal::DiagnosticJournal(std::filesystem::path directory, UUID runID,
                                     DiagnosticJournalLimits limits, DiagnosticWallClock wallClock)
    : DiagnosticJournal(std::move(directory), runID, limits, std::move(wallClock), Options{}) {}

DiagnosticJournal::DiagnosticJournal(std::filesystem::path directory, UUID runID,
                                     DiagnosticJournalLimits limits, DiagnosticWallClock wallClock,
                                     Options options)
    : directory_(std::move(directory)),
      runID_(runID),
      limits_(limits),
      wallClock_(std::move(wallClock)),
      liveness_(std::make_shared<Liveness>()),
      writer_(std::make_unique<DiagnosticJournalWriter>(directory_, runID_, limits_, wallClock_,
                                                        std::move(options.monotonic))),
      queue_(std::make_unique<SerialQueue>(std::move(options.queueLabel))),
      timer_(options.timer ? std::move(options.timer)
                           : std::make_shared<ThreadDiagnosticTimer>("orvane.journal")) {
  // Set only after every member exists; the destructor clears it under the same mutex before
  // anything is torn down.
  liveness_->journal = this;
}

DiagnosticJournal::~DiagnosticJournal() {
  {
    std::lock_guard lock(liveness_->mutex);
    // Cleared first, so a timer callback still running afterwards sees null and posts nothing.
    liveness_->journal = nullptr;
  }
  timer_.reset();
  // Work not started is skipped (a waiting caller is told it was cancelled);
  // the item running is finished while everything it uses still exists.
  queue_.reset();
}

std::size_t DiagnosticJournal::normalCapacity() const {
  // A limit of 0 or less still gives 1, so the eviction loop in record ends and each accepted
  // record is kept.
  return static_cast<std::size_t>(std::max<std::int64_t>(limits_.normalCapacity, 1));
}

std::size_t DiagnosticJournal::importantCapacity() const {
  return static_cast<std::size_t>(std::max<std::int64_t>(limits_.importantCapacity, 1));
}

void DiagnosticJournal::scheduleFlush(std::chrono::nanoseconds delay) {
  timer_->schedule(delay, [liveness = liveness_] {
    std::lock_guard lock(liveness->mutex);
    if (DiagnosticJournal* journal = liveness->journal) {
      journal->queue_->post([journal] { journal->flushPending(); });
    }
  });
}

DiagnosticRecord DiagnosticJournal::record(const DiagnosticEvent& event) {
  bool schedule = false;
  DiagnosticRecord made;
  {
    std::lock_guard lock(stateMutex_);
    // The sequence advances even for a record refused below. Example: after three accepted records
    // an oversized one returns sequence 4, is counted as dropped, and schedules no flush.
    state_.sequence += 1;
    made = DiagnosticRecord(runID_, state_.sequence, wallClock_(), event);
    if (event.metrics.buckets && event.metrics.buckets->size() > kMaxHistogramBuckets) {
      state_.dropped += 1;
      return made;
    }
    bool important = event.isImportant();
    auto& ring = important ? state_.important : state_.normal;
    std::size_t capacity = important ? importantCapacity() : normalCapacity();
    // A loop, not a single pop, so the ring is brought back within its capacity even if it holds
    // more than that.
    while (ring.size() >= capacity) {
      ring.pop_front();
      state_.dropped += 1;
    }
    ring.push_back(made);
    // Only the record that finds no flush armed schedules one; the timer call happens outside the
    // lock.
    schedule = !state_.scheduled;
    state_.scheduled = true;
  }
  if (schedule) scheduleFlush(kFlushDelay);
  return made;
}

DiagnosticStatus DiagnosticJournal::status() const {
  std::lock_guard lock(stateMutex_);
  DiagnosticStatus status;
  status.mode = DiagnosticMode::standard;
  status.expiresAt = std::nullopt;
  status.recorded = state_.written;
  status.dropped = state_.dropped;
  // Pending is whatever is still buffered in the rings, not yet handed to the writer.
  status.pending = static_cast<std::int64_t>(state_.normal.size() + state_.important.size());
  status.storedBytes = state_.storedBytes;
  status.storageAvailable = state_.available;
  return status;
}

bool DiagnosticJournal::flushPending() {
  std::vector<DiagnosticRecord> batch;
  {
    std::lock_guard lock(stateMutex_);
    batch.reserve(state_.normal.size() + state_.important.size());
    std::move(state_.normal.begin(), state_.normal.end(), std::back_inserter(batch));
    std::move(state_.important.begin(), state_.important.end(), std::back_inserter(batch));
    state_.normal.clear();
    state_.important.clear();
    // Cleared while taking the batch, so records that arrive during the write arm a new flush.
    state_.scheduled = false;
  }
  if (batch.empty()) return true;
  // Sorting by sequence interleaves both kinds back into recording order before the write.
  std::sort(batch.begin(), batch.end(), bySequence);

  DiagnosticJournalWriter::AppendResult result;
  try {
    result = writer_->append(batch);
  } catch (const std::exception&) {
    // Kept for the retry; the failure shows in the status, not as an error.
    bool schedule = false;
    {
      std::lock_guard lock(stateMutex_);
      state_.available = false;
      // Joins the failed batch with records that arrived during the write, then keeps the newest
      // of each kind within capacity; the rest count as dropped.
      std::vector<DiagnosticRecord> joined = std::move(batch);
      joined.insert(joined.end(), state_.normal.begin(), state_.normal.end());
      joined.insert(joined.end(), state_.important.begin(), state_.important.end());
      std::sort(joined.begin(), joined.end(), bySequence);
      std::uint64_t lost = 0;
      state_.normal = lastOfKind(joined, false, normalCapacity(), lost);
      state_.important = lastOfKind(joined, true, importantCapacity(), lost);
      state_.dropped += lost;
      schedule = !state_.scheduled;
      state_.scheduled = true;
    }
    if (schedule) scheduleFlush(kRetryDelay);
    return false;
  }
  std::lock_guard lock(stateMutex_);
  // Negative counts from the writer are treated as 0.
  state_.written += static_cast<std::uint64_t>(std::max<std::int64_t>(result.written, 0));
  state_.dropped += static_cast<std::uint64_t>(std::max<std::int64_t>(result.dropped, 0));
  state_.storedBytes = result.storedBytes;
  state_.available = true;
  return true;
}

void DiagnosticJournal::flush(const std::stop_token& stop) {
  bool written = DiagnosticWorker::run(
      *queue_, kFlushTimeout, {},
      [this](std::stop_token stop) {
        checkCancellation(stop);
        return flushPending();
      },
      stop);
  // A flush that did not write (false from flushPending) is reported as a storage error.
  if (!written) throw DiagnosticExportError::storage();
}

DiagnosticJournalSnapshot DiagnosticJournal::snapshot(DiagnosticRange range,
                                                      std::chrono::nanoseconds timeout,
                                                      const std::stop_token& stop) {
  {
    std::lock_guard lock(busyMutex_);
    // Only one snapshot at a time; the flag is cleared by the callback given to
    // DiagnosticWorker::run.
    if (snapshotBusy_) throw DiagnosticExportError::busy();
    snapshotBusy_ = true;
  }
  std::uint64_t cutoff = 0;
  {
    std::lock_guard lock(stateMutex_);
    // The cutoff is fixed at call time, so records made after this call are excluded even though
    // the work runs later on the queue.
    cutoff = state_.sequence;
  }
  return DiagnosticWorker::run(
      *queue_, timeout,
      [this] {
        std::lock_guard lock(busyMutex_);
        snapshotBusy_ = false;
      },
      [this, range, cutoff](std::stop_token stop) { return snapshotBody(range, cutoff, stop); },
      stop);
}

DiagnosticJournalSnapshot DiagnosticJournal::snapshotBody(DiagnosticRange range,
                                                          std::uint64_t cutoff,
                                                          const std::stop_token& stop) {
  checkCancellation(stop);
  // Writes buffered records first; if that fails they stay in the rings and are taken from memory
  // below.
  flushPending();
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(stateMutex_);
    dropped = state_.dropped;
  }
  DiagnosticJournalSnapshot snapshot;
  try {
    snapshot = writer_->readSnapshot(range, cutoff, dropped, stop);
  } catch (const std::exception&) {
    // The disk part is lost; memory still has its records.
    snapshot = DiagnosticJournalSnapshot{{}, cutoff, dropped, 0, true};
  }
  checkCancellation(stop);

  const bool currentRun = range == DiagnosticRange::currentRun;
  auto window = diagnosticRangeWindow(range);
  // Ranges with a window filter ring records by wall time; currentRun takes every ring record up
  // to the cutoff.
  const auto since = window ? addSeconds(wallClock_(), -*window) : kDistantPast;
  std::vector<DiagnosticRecord> candidates;
  {
    std::lock_guard lock(stateMutex_);
    for (const auto* ring : {&state_.normal, &state_.important}) {
      for (const DiagnosticRecord& record : *ring) {
        if (record.sequence > cutoff) continue;
        if (!currentRun && record.wallTimeUTC < since) continue;
        candidates.push_back(record);
      }
    }
  }

  struct Entry {
    std::string id;
    DiagnosticRecord record;
  };
  std::vector<Entry> entries;
  entries.reserve(snapshot.records.size() + candidates.size());
  std::unordered_set<std::string> seen;
  // Disk records come first, so a record found both on disk and in a ring is kept once, as the
  // disk copy.
  for (DiagnosticRecord& record : snapshot.records) {
    std::string id = record.recordID();
    seen.insert(id);
    entries.push_back(Entry{std::move(id), std::move(record)});
  }
  for (DiagnosticRecord& record : candidates) {
    std::string id = record.recordID();
    if (!seen.insert(id).second) continue;
    entries.push_back(Entry{std::move(id), std::move(record)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.record.wallTimeUTC != b.record.wallTimeUTC) {
      return a.record.wallTimeUTC < b.record.wallTimeUTC;
    }
    return a.id < b.id;
  });
  auto limit = static_cast<std::size_t>(std::max<std::int64_t>(limits_.snapshotRecords, 0));
  std::size_t first = 0;
  // Keeps the newest `limit` entries by wall time. Example: a limit of 1,000 and 1,200 entries
  // drops the oldest 200 and marks the snapshot truncated; a limit of 0 leaves no records.
  if (entries.size() > limit) {
    first = entries.size() - limit;
    snapshot.truncated = true;
  }
  snapshot.records.clear();
  snapshot.records.reserve(entries.size() - first);
  for (std::size_t i = first; i < entries.size(); ++i) {
    snapshot.records.push_back(std::move(entries[i].record));
  }
  // The returned order is by run, then sequence, not by wall time.
  std::sort(snapshot.records.begin(), snapshot.records.end(),
            [](const DiagnosticRecord& a, const DiagnosticRecord& b) {
              if (a.runID != b.runID) return a.runID < b.runID;
              return a.sequence < b.sequence;
            });
  return snapshot;
}

void DiagnosticJournal::waitUntilIdle(const std::stop_token& stop) {
  // An empty task that returns once everything queued before it has run, or when `stop` is
  // requested.
  queue_->run([] {}, stop);
}

}  // namespace orvane
