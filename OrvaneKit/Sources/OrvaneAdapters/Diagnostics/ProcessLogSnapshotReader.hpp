#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>

#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"
#include "OrvaneAdapters/Diagnostics/SafeSystemLog.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLogSnapshot.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Reads back, for an export, the record log lines that this process's
// diagnostics sink wrote: the system-log snapshot reader of the design, on
// Linux reading the process's own log ring instead of the log store. Only
// what a line's fixed form carries is taken; any other line of the sink's
// categories is counted as omitted and dropped.
//
// One read at a time, on the reader's own queue, within 2.0 seconds; a second
// snapshot while a read is still at work (also one its caller gave up on) is
// answered "busy" at once.
class ProcessLogSnapshotReader {
 public:
  struct Limits {
    std::size_t candidates = 10'000;    // candidate lines looked at, at most
    std::size_t keptBytes = 5'242'880;  // message bytes kept before the read stops
    std::size_t lineBytes = 2'047;      // longer messages are not parsed
    std::chrono::nanoseconds timeout = std::chrono::seconds(2);  // waiting on the queue included

    friend bool operator==(const Limits&, const Limits&) = default;
  };

  using IsCancelled = std::function<bool()>;

  explicit ProcessLogSnapshotReader(std::shared_ptr<const ProcessLogRing> log, Limits limits);
  explicit ProcessLogSnapshotReader(std::shared_ptr<const ProcessLogRing> log);
  ~ProcessLogSnapshotReader();
  ProcessLogSnapshotReader(const ProcessLogSnapshotReader&) = delete;
  ProcessLogSnapshotReader& operator=(const ProcessLogSnapshotReader&) = delete;

  // The record lines logged at `since` or later that belong to run `runID`
  // with a sequence of at most `cutoff`. Never throws: refusals and failures
  // are the snapshot's status ("busy", "cancelled", "timed_out",
  // "unavailable").
  SystemLogSnapshot snapshot(std::chrono::system_clock::time_point since, const UUID& runID,
                             std::uint64_t cutoff,
                             const std::stop_token& stop = TaskContext::current().stopToken);

  // The read itself, on any thread: status "available", or CancellationError
  // when `isCancelled` says so before an entry is looked at.
  SystemLogSnapshot readEntries(std::chrono::system_clock::time_point since, const UUID& runID,
                                std::uint64_t cutoff, const IsCancelled& isCancelled) const;

  // One record log line of run `runID` up to `cutoff`, or none.
  static std::optional<SafeSystemLog> parseRecordLine(std::string_view message,
                                                      std::chrono::system_clock::time_point date,
                                                      const UUID& runID, std::uint64_t cutoff,
                                                      std::size_t maximumBytes = 2'047);

  // Holds the queue until everything posted to it has run (for tests).
  void waitUntilIdle();

 private:
  const std::shared_ptr<const ProcessLogRing> log_;
  const Limits limits_;
  std::mutex busyMutex_;
  bool busy_ = false;
  // Last: destroyed first, so that work still queued ends before the rest.
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orvane
