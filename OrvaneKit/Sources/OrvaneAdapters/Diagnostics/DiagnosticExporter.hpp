#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticEnvironment.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournal.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalLimits.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalSnapshot.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicyConfiguration.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogSnapshotReader.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLogSnapshot.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExport.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// What the exporter reads of the journal: a record of functions, so that a
// journal that is busy, slow or without storage can be stood in for.
struct DiagnosticExportJournal {
  // (range, timeout, stop) → the records of the range; throws as
  // DiagnosticJournal::snapshot does.
  std::function<DiagnosticJournalSnapshot(DiagnosticRange, std::chrono::nanoseconds,
                                          const std::stop_token&)>
      snapshot;
  std::function<DiagnosticStatus()> status;
  UUID runID;
  DiagnosticJournalLimits limits;

  static DiagnosticExportJournal of(std::shared_ptr<DiagnosticJournal> journal);
};

// Builds, saves and discards diagnostic export archives: the events of a
// range from the journal, optionally the process's own record log lines,
// metrics, a README and a manifest, as one stored ZIP
// "ORVANE-<UUID>.orvanediag.zip" in its directory (0700; files 0600, created
// with O_EXCL|O_NOFOLLOW). Best effort: a journal that cannot be read gives
// an archive without events, marked partial. Refusals: busy (an export or its
// packaging still runs), timedOut (the export's time budget), tooLarge (the
// byte limit), storage.
//
// One export at a time; packaging, saves and discards run one after another
// on the exporter's own queue. Save and discard touch only the exporter's own
// bundles, judged by canonical paths, so a link can never redirect them.
class DiagnosticExporter {
 public:
  struct Options {
    // The process's own log that the system-log part reads back.
    std::shared_ptr<const ProcessLogRing> processLog;
    // Where the exporter's own messages go (category "diagnostics").
    std::vector<std::shared_ptr<SystemLog>> logs;
    ProcessLogSnapshotReader::Limits readerLimits{};
    // The export's time budget is measured on this monotonic clock.
    DiagnosticClock monotonic = DiagnosticClock::continuous();
  };

  static constexpr std::chrono::seconds kJournalSnapshotTimeout{2};
  static constexpr const char* kSaveRejected = "另存诊断包被拒绝：临时包不在导出目录";

  // Touches no file.
  DiagnosticExporter(DiagnosticExportJournal journal, std::filesystem::path directory,
                     DiagnosticEnvironment environment, DiagnosticPolicyConfiguration configuration,
                     DiagnosticWallClock wallClock, Options options);
  ~DiagnosticExporter();
  DiagnosticExporter(const DiagnosticExporter&) = delete;
  DiagnosticExporter& operator=(const DiagnosticExporter&) = delete;

  // Builds the archive of `range`. Throws DiagnosticExportError (busy,
  // timedOut, storage, tooLarge), CancellationError, or the file-system or
  // encoding error that stopped it; nothing of a failed export is kept.
  DiagnosticExport export_(DiagnosticRange range, bool includeSystemLog,
                           const std::stop_token& stop = TaskContext::current().stopToken);

  // Copies an own bundle to `destination` through a temporary file beside it
  // (".orvane-save-<UUID>", renamed over the destination). A bundle that is
  // not the exporter's own is refused with DiagnosticExportError::storage().
  void save(const DiagnosticExport& bundle, const std::filesystem::path& destination,
            const std::stop_token& stop = TaskContext::current().stopToken);

  // Deletes an own bundle later, on the export queue; returns at once.
  // Anything else is ignored, and so is a failed deletion.
  void discard(const DiagnosticExport& bundle);

  // The export directory's housekeeping, on the export queue.
  void prepareDirectory();
  std::vector<std::filesystem::path> managedExports();
  bool isManagedExport(const std::filesystem::path& location);
  void removeStaleExports();
  void trimExports(const std::filesystem::path& keeping);
  // Whether `bundle` names one of this exporter's archives.
  bool isOwnBundle(const DiagnosticExport& bundle) const;

  const std::filesystem::path& directory() const { return directory_; }

  // Holds until everything queued so far has run (for tests and shutdown).
  void waitUntilIdle();

  // "ORVANE-<UUID>.orvanediag.zip".
  static std::string bundleName(const UUID& id);

 private:
  struct Packaging {
    DiagnosticJournalSnapshot journal;
    SystemLogSnapshot systemLog;
    std::string journalStatus;
    DiagnosticRange range;
  };

  DiagnosticExport buildBundle(const Packaging& packaging, std::int64_t pending,
                               const std::stop_token& stop);
  void copyBundle(const DiagnosticExport& bundle, const std::filesystem::path& destination,
                  const std::stop_token& stop);
  void log(SystemLogLevel level, const std::string& message);
  void setActive(bool value);

  const DiagnosticExportJournal journal_;
  const std::filesystem::path directory_;
  const DiagnosticEnvironment environment_;
  const DiagnosticPolicyConfiguration configuration_;
  const DiagnosticWallClock wallClock_;
  const Options options_;
  ProcessLogSnapshotReader logs_;

  std::mutex activeMutex_;
  bool active_ = false;
  std::mutex packagingMutex_;
  bool packaging_ = false;
  // Last: destroyed first, so that queued work ends while the rest exists.
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orvane
