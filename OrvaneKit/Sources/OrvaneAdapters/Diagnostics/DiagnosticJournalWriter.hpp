#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticJournalLimits.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalSnapshot.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

// The eviction record of the journal directory ("coverage.json"): records at
// or before `evictedThrough` may be missing, and records of `lastEvictedRun`
// when that is the reader's own run.
struct DiagnosticJournalCoverage {
  std::chrono::system_clock::time_point evictedThrough{};
  UUID lastEvictedRun;

  friend bool operator==(const DiagnosticJournalCoverage&,
                         const DiagnosticJournalCoverage&) = default;
};

// "coverage.json" keeps the field names and writes its date as seconds
// (with fraction) since 2001-01-01T00:00:00Z.
void to_json(Json& json, const DiagnosticJournalCoverage& value);
void from_json(const Json& json, DiagnosticJournalCoverage& value);

// Owns the journal directory on disk: appends batches of records as record
// lines to segment files ("events-<20-digit milliseconds>-<run>-<index>.ndjson"),
// starts a new segment when the current one would outgrow segmentBytes, keeps
// all segments within the byte budget and the retention age by deleting the
// oldest (remembering in "coverage.json" how far back deletions reach), cuts
// off a torn last line of each segment once at start-up, and reads the
// segments back for a snapshot.
//
// Every call runs on the journal's writer queue, so the writer has no lock.
// The directory is 0700; every file is created with O_EXCL|O_NOFOLLOW and mode
// 0600 and read with O_NOFOLLOW, so a planted link is never followed. Failures
// are std::system_error (or DiagnosticExportError::storage() for a segment
// that cannot be created).
class DiagnosticJournalWriter {
 public:
  using Coverage = DiagnosticJournalCoverage;

  struct AppendResult {
    std::int64_t written = 0;      // record lines written
    std::int64_t dropped = 0;      // records too long for the limits or the budget
    std::int64_t storedBytes = 0;  // bytes of all segments after the append

    friend bool operator==(const AppendResult&, const AppendResult&) = default;
  };

  static constexpr const char* kCoverageName = "coverage.json";
  static constexpr std::int64_t kCoverageMaxBytes = 256;
  static constexpr std::size_t kRepairTailBytes = 4096;
  // How long appends are refused after one failed, on the monotonic clock.
  static constexpr std::chrono::seconds kRefusalPeriod{10};

  // Touches no file. `monotonic` measures the refusal period after a failed
  // append, so that a wall clock set back cannot stretch it.
  DiagnosticJournalWriter(std::filesystem::path directory, UUID runID,
                          DiagnosticJournalLimits limits, DiagnosticWallClock wallClock,
                          DiagnosticClock monotonic);
  ~DiagnosticJournalWriter();
  DiagnosticJournalWriter(const DiagnosticJournalWriter&) = delete;
  DiagnosticJournalWriter& operator=(const DiagnosticJournalWriter&) = delete;

  // Appends a batch (in sequence order). Within the refusal period after a
  // failed append it throws DiagnosticExportError::storage() without touching
  // the disk; any other failure throws and starts that period. Lines written
  // before a failure stay on disk.
  AppendResult append(const std::vector<DiagnosticRecord>& batch);

  // The records on disk of `range`: this run's only up to `cutoff`, each
  // record identifier once, at most snapshotRecords records and snapshotBytes
  // line bytes. `dropped` is passed through. Checks `stop` before each
  // segment and each line (CancellationError).
  DiagnosticJournalSnapshot readSnapshot(DiagnosticRange range, std::uint64_t cutoff,
                                         std::uint64_t dropped, const std::stop_token& stop);

  // What the writer knows, for the journal and for tests.
  const std::optional<Coverage>& coverage() const { return coverage_; }
  bool evictedCurrentRun() const { return evictedCurrentRun_; }
  std::int64_t recoveredLines() const { return recoveredLines_; }
  const std::optional<std::filesystem::path>& currentSegment() const { return current_; }
  const std::filesystem::path& directory() const { return directory_; }

  // "events-" + milliseconds since 1970 as "%020.0f" + "-" + run + "-" + index + ".ndjson".
  static std::string segmentName(std::chrono::system_clock::time_point created, const UUID& run,
                                 std::int64_t index);
  // totalBytes less room for "coverage.json", but at least 1.
  static std::int64_t byteBudget(const DiagnosticJournalLimits& limits);

 private:
  struct Segment {
    std::string name;
    std::filesystem::path path;
    std::int64_t size = 0;
    std::chrono::system_clock::time_point modified{};
  };

  void prepare();
  void readCoverage();
  void repair(const Segment& segment);
  std::vector<Segment> listSegments() const;
  void rotate();
  std::int64_t evict();
  void remove(const Segment& segment);
  void saveCoverage(const Segment& segment, std::chrono::system_clock::time_point modified);
  void closeFile();
  AppendResult appendBody(const std::vector<DiagnosticRecord>& batch);
  bool isCurrent(const Segment& segment) const;

  const std::filesystem::path directory_;
  const UUID runID_;
  const std::string runText_;
  const DiagnosticJournalLimits limits_;
  const DiagnosticWallClock wallClock_;
  const DiagnosticClock monotonic_;

  FileDescriptor file_;
  std::optional<std::filesystem::path> current_;
  std::int64_t size_ = 0;
  std::int64_t index_ = 0;
  bool initialized_ = false;
  std::int64_t recoveredLines_ = 0;
  std::uint64_t retryAfterNs_ = 0;  // on the monotonic clock
  std::optional<Coverage> coverage_;
  bool evictedCurrentRun_ = false;
};

}  // namespace orvane
