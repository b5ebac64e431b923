/*
 * Builds a system-log snapshot from the process's log ring. Only one read runs at a time, on a
 * dedicated serial queue, bounded by a timeout and a stop token. snapshot takes the busy flag,
 * hands readEntries to DiagnosticWorker::run and turns every exception into a status. readEntries
 * filters the ring to the sink's categories, parses each line into a record, and stops at the
 * candidate and byte limits.
 */
#include "OrvaneAdapters/Diagnostics/ProcessLogSnapshotReader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWorker.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"

namespace orvane {

namespace {

// A linear search over the sink's category list.
bool isSinkCategory(std::string_view category) {
  const auto& categories = diagnosticLogCategories();
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

}  // namespace

ProcessLogSnapshotReader::ProcessLogSnapshotReader(std::shared_ptr<const ProcessLogRing> log,
                                                   Limits limits)
    : log_(std::move(log)),
      limits_(limits),
      queue_(std::make_unique<SerialQueue>(std::string(kDiagnosticLogIdentifier) + ".system-log")) {
}

ProcessLogSnapshotReader::ProcessLogSnapshotReader(std::shared_ptr<const ProcessLogRing> log)
    : ProcessLogSnapshotReader(std::move(log), Limits{}) {}

ProcessLogSnapshotReader::~ProcessLogSnapshotReader() = default;

void ProcessLogSnapshotReader::waitUntilIdle() {
  queue_->run([] {});
}

SystemLogSnapshot ProcessLogSnapshotReader::snapshot(std::chrono::system_clock::time_point since,
                                                     const UUID& runID, std::uint64_t cutoff,
                                                     const std::stop_token& stop) {
  {
    std::lock_guard lock(busyMutex_);
    // A second caller is refused at once rather than queued behind the running read.
    if (busy_) return SystemLogSnapshot::withStatus("busy");
    busy_ = true;
  }
  try {
    return DiagnosticWorker::run(
        *queue_, limits_.timeout,
        [this] {
          // busy_ is not cleared when snapshot returns; only this callback, handed to
          // DiagnosticWorker::run, clears it.
          std::lock_guard lock(busyMutex_);
          busy_ = false;
        },
        [this, since, runID, cutoff](std::stop_token stop) {
          return readEntries(since, runID, cutoff, [&stop] { return stop.stop_requested(); });
        },
        stop);
  } catch (const CancellationError&) {
    return SystemLogSnapshot::withStatus("cancelled");
  } catch (const DiagnosticExportError& error) {
    // Only timedOut keeps its own status; every other export error is reported as "unavailable".
    return SystemLogSnapshot::withStatus(
        error.value() == DiagnosticExportError::Case::timedOut ? "timed_out" : "unavailable");
  } catch (const std::exception&) {
    return SystemLogSnapshot::withStatus("unavailable");
  }
}

SystemLogSnapshot ProcessLogSnapshotReader::readEntries(std::chrono::system_clock::time_point since,
                                                        const UUID& runID, std::uint64_t cutoff,
                                                        const IsCancelled& isCancelled) const {
  SystemLogSnapshot result = SystemLogSnapshot::withStatus("available");
  // Without a ring the result is an empty snapshot that is still "available".
  if (!log_) return result;
  std::size_t candidates = 0;
  std::size_t bytes = 0;
  for (const auto& entry : log_->entries(since)) {
    if (isCancelled && isCancelled()) throw CancellationError{};
    if (!isSinkCategory(entry.category)) continue;
    // Limits are checked before a line is parsed, and bytes only before a line is added, so the
    // last kept line may pass keptBytes. Example: with keptBytes 10 and 8-byte lines, the first
    // two are kept (bytes 16) and the third sets truncated. Omitted lines count as candidates but
    // add no bytes.
    if (candidates + 1 > limits_.candidates || bytes > limits_.keptBytes) {
      result.truncated = true;
      break;
    }
    auto record = parseRecordLine(entry.message, entry.date, runID, cutoff, limits_.lineBytes);
    ++candidates;
    if (!record) {
      ++result.omitted;
      continue;
    }
    bytes += entry.message.size();
    result.records.push_back(std::move(*record));
  }
  return result;
}

std::optional<SafeSystemLog> ProcessLogSnapshotReader::parseRecordLine(
    std::string_view message, std::chrono::system_clock::time_point date, const UUID& runID,
    std::uint64_t cutoff, std::size_t maximumBytes) {
  return parseDiagnosticLogLine(message, date, runID, cutoff, maximumBytes);
}

}  // namespace orvane
