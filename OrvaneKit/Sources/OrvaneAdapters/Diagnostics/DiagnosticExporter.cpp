/*
 * Builds diagnostic ZIP archives in two stages: export_ takes the journal snapshot and, if asked,
 * the process-log snapshot on the caller's thread, then hands the resulting Packaging value to
 * DiagnosticWorker::run on the serial queue, where buildBundle encodes events, metrics, README and
 * manifest and writes them with StoredZipWriter. Two flags refuse overlapping work as busy:
 * active_ covers one whole export_ call, and packaging_ is set before the queued packaging and
 * cleared only by the callback given to DiagnosticWorker::run. Around each bundle the directory is
 * created and restricted, expired bundles are removed, and older bundles are trimmed to the byte
 * limit. save and discard use the same queue and act only on bundles whose name and canonical
 * folder match this exporter's.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticExporter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <unordered_set>

#include "OrvaneAdapters/Diagnostics/DiagnosticEncoder.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticManifest.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWorker.hpp"
#include "OrvaneAdapters/Diagnostics/MetricDocument.hpp"
#include "OrvaneAdapters/Diagnostics/StoredZipWriter.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Support/Digest.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// A managed bundle is exactly kPrefix, a parseable UUID, then kSuffix; isManagedExport and
// bundleName both depend on these two values staying in step.
constexpr std::string_view kPrefix = "ORVANE-";
constexpr std::string_view kSuffix = ".orvanediag.zip";
// Temporary files of save are created beside the destination, not in the export directory.
constexpr std::string_view kSaveTemporaryPrefix = ".orvane-save-";

// Reads errno at the point of the throw, so it must be called straight after the failing system
// call, before anything else can overwrite errno.
[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A date that cannot be read counts as the most distant past.
std::chrono::system_clock::time_point modificationDate(const fs::path& path) {
  // lstat reads the entry's own date, never a link target's. An unreadable date gives
  // kDistantPast, so removeStaleExports deletes such a bundle and managedExports sorts it first,
  // making it the first one trimExports removes.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return kDistantPast;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// A size that cannot be read counts as 0.
std::int64_t fileSize(const fs::path& path) {
  struct stat info {};
  // Links and non-regular entries count as 0 bytes, like unreadable ones, so they never add to the
  // trim total.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<fs::path> canonicalFolder(const fs::path& folder) {
  std::error_code error;
  // An empty folder stands for the current directory, so a bare file name with no parent is
  // compared against the working directory. A resolution error gives nullopt, which makes
  // isOwnBundle false and makes discard and copyBundle refuse.
  auto canonical = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, error);
  if (error) return std::nullopt;
  return canonical;
}

// The plain-text README: fixed lines, then the journal status, system-log status, drop count,
// truncation flag, recovered-line count and unclosed-span count, in that order; the last line has
// no trailing newline.
std::string readme(const std::string& journalStatus, const SystemLogSnapshot& systemLog,
                   const DiagnosticJournalSnapshot& journal, std::int64_t incompleteSpans) {
  std::string text;
  text += "ORVANE Ruzezuv 诊断包，格式版本 1。\n";
  text +=
      "events.ndjson 是关键事件主来源；system-log.ndjson "
      "仅为当前进程系统日志补充，统计不重复计算它。\n";
  text +=
      "指标单位为纳秒，直方图分位数为桶近似；样本/采样比例和桶边界见 "
      "metrics.json。\n";
  text += "本包不包含按键内容、用户路径、预设名称、固件文件或原始错误字符串。\n";
  text += "journal 状态：" + journalStatus + "；系统日志状态：" + systemLog.status + "；丢记录：" +
          std::to_string(journal.dropped) + "。\n";
  text += std::string("裁剪：") + (journal.truncated ? "true" : "false") + "；恢复/无效行：" +
          std::to_string(journal.recoveredLines) + "；未闭合 span：" +
          std::to_string(incompleteSpans) + "。\n";
  text +=
      "该包是尽力保留的调试证据，不保证历史完整。Instruments .trace "
      "需独立采集。\n";
  text += "ZIP 使用 stored 格式，可用系统归档工具打开；不会向服务器自动提交。";
  return text;
}

// A manifest file entry holding the name, the byte count and the SHA-256 hex of exactly the bytes
// that go into the ZIP.
DiagnosticManifest::File describe(const StoredZipWriter::Entry& entry) {
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(entry.data.data()),
                                      entry.data.size());
  return {entry.name, static_cast<std::int64_t>(entry.data.size()), Digest::sha256Hex(bytes)};
}

}  // namespace

// The lambdas hold the shared_ptr, so the journal lives as long as this record does; runID and
// limits are copied once here and never refreshed.
DiagnosticExportJournal DiagnosticExportJournal::of(std::shared_ptr<DiagnosticJournal> journal) {
  DiagnosticExportJournal result;
  result.runID = journal->runID();
  result.limits = journal->limits();
  result.snapshot = [journal](DiagnosticRange range, std::chrono::nanoseconds timeout,
                              const std::stop_token& stop) {
    return journal->snapshot(range, timeout, stop);
  };
  result.status = [journal] { return journal->status(); };
  return result;
}

DiagnosticExporter::DiagnosticExporter(DiagnosticExportJournal journal, fs::path directory,
                                       DiagnosticEnvironment environment,
                                       DiagnosticPolicyConfiguration configuration,
                                       DiagnosticWallClock wallClock, Options options)
    : journal_(std::move(journal)),
      directory_(std::move(directory)),
      environment_(std::move(environment)),
      configuration_(std::move(configuration)),
      wallClock_(std::move(wallClock)),
      options_(std::move(options)),
      logs_(options_.processLog, options_.readerLimits),
      queue_(std::make_unique<SerialQueue>(std::string(kDiagnosticLogIdentifier) +
                                           ".diagnostic-export")) {}

DiagnosticExporter::~DiagnosticExporter() = default;

std::string DiagnosticExporter::bundleName(const UUID& id) {
  return std::string(kPrefix) + id.description() + std::string(kSuffix);
}

// An empty task on the serial queue returns only after every item queued before it has run; the
// log reader is then drained in turn.
void DiagnosticExporter::waitUntilIdle() {
  queue_->run([] {});
  logs_.waitUntilIdle();
}

void DiagnosticExporter::log(SystemLogLevel level, const std::string& message) {
  // Null entries in the sink list are skipped.
  for (const auto& log : options_.logs) {
    if (log) log->write("diagnostics", level, message);
  }
}

void DiagnosticExporter::setActive(bool value) {
  std::lock_guard lock(activeMutex_);
  active_ = value;
}

DiagnosticExport DiagnosticExporter::export_(DiagnosticRange range, bool includeSystemLog,
                                             const std::stop_token& stop) {
  {
    // The check and the set happen under one lock, so two concurrent calls cannot both pass.
    std::lock_guard lock(activeMutex_);
    if (active_) throw DiagnosticExportError::busy();
    active_ = true;
  }
  // Clears active_ on every way out of export_, including throws, so a failed export never leaves
  // the exporter busy.
  struct ActiveScope {
    DiagnosticExporter& exporter;
    ~ActiveScope() { exporter.setActive(false); }
  } activeScope{*this};

  {
    // active_ is already cleared when export_ returns, but packaging_ stays set until the queued
    // packaging of an earlier call has finished, so it is checked separately.
    std::lock_guard lock(packagingMutex_);
    if (packaging_) throw DiagnosticExportError::busy();
  }
  checkCancellation(stop);
  const auto start = options_.monotonic.now();

  // Starts as: empty journal snapshot, system log marked "not_requested" (which never makes the
  // bundle partial), empty journal status, and the requested range.
  Packaging packaging{{}, SystemLogSnapshot::withStatus("not_requested"), "", range};
  try {
    packaging.journal = journal_.snapshot(range, kJournalSnapshotTimeout, stop);
    packaging.journalStatus = journal_.status().storageAvailable ? "available" : "partial";
  } catch (const CancellationError&) {
    throw CancellationError{};
  } catch (const std::exception&) {
    // Best effort: an archive without events that says why.
    packaging.journal = DiagnosticJournalSnapshot{{}, 0, journal_.status().dropped, 0, true};
    packaging.journalStatus = "unavailable";
  }
  checkCancellation(stop);

  // Start of the system-log window: recent goes back 900 s, day 86,400 s, and currentRun goes back
  // to the earliest journal record, for example records at 10:00 and 10:05 with now 10:30 give
  // 10:00; with no records it is now.
  const auto now = wallClock_();
  std::chrono::system_clock::time_point since = now;
  switch (range) {
    case DiagnosticRange::recent:
      since = addSeconds(now, -900.0);
      break;
    case DiagnosticRange::day:
      since = addSeconds(now, -86'400.0);
      break;
    case DiagnosticRange::currentRun:
      for (const auto& record : packaging.journal.records) {
        since = std::min(since, record.wallTimeUTC);
      }
      if (packaging.journal.records.empty()) since = now;
      break;
  }
  if (includeSystemLog) {
    // The run ID and the journal's cutoff are passed along with the start time, so the reader can
    // line the log up with the journal snapshot.
    packaging.systemLog = logs_.snapshot(since, journal_.runID, packaging.journal.cutoff, stop);
  }
  checkCancellation(stop);

  const auto nowNs = options_.monotonic.now();
  // A monotonic clock that reads lower than the start counts as zero elapsed. Example: an
  // exportTimeout of 30 s with 4 s spent on the snapshots leaves packaging 26 s; 30 s or more
  // spent refuses with timedOut before anything is queued.
  const std::chrono::nanoseconds elapsed(nowNs >= start ? nowNs - start : 0);
  if (elapsed >= configuration_.exportTimeout) throw DiagnosticExportError::timedOut();

  {
    std::lock_guard lock(packagingMutex_);
    // Set before the work is queued, so that the completion callback's clearing can never run
    // before this set.
    packaging_ = true;
  }
  return DiagnosticWorker::run(
      *queue_, configuration_.exportTimeout - elapsed,
      [this] {
        std::lock_guard lock(packagingMutex_);
        packaging_ = false;
      },
      [this, packaging = std::move(packaging)](std::stop_token stop) {
        // The pending count is read on the queue when packaging starts, not when export_ was
        // called.
        const auto pending = journal_.status().pending;
        return buildBundle(packaging, pending, stop);
      },
      stop);
}

DiagnosticExport DiagnosticExporter::buildBundle(const Packaging& packaging, std::int64_t pending,
                                                 const std::stop_token& stop) {
  checkCancellation(stop);
  // Runs before the new bundle exists, so the new bundle is never a candidate for stale removal.
  prepareDirectory();
  removeStaleExports();

  const auto id = UUID::random();
  const auto location = directory_ / bundleName(id);
  try {
    const auto& journal = packaging.journal;
    const auto& systemLog = packaging.systemLog;
    auto encoder = makeDiagnosticEncoder();

    std::string events;
    // Cancellation is checked per record, so a large snapshot stops promptly; any throw ends in
    // the catch below.
    for (const auto& record : journal.records) {
      checkCancellation(stop);
      events += record.encodeLine(encoder);
      events += '\n';
    }
    std::string systemLogLines;
    for (const auto& line : systemLog.records) {
      checkCancellation(stop);
      systemLogLines += encoder.encode(Json(line));
      systemLogLines += '\n';
    }
    std::string metrics = encoder.encode(Json(MetricDocument::fromRecords(journal.records)));

    // A span is incomplete when its ID has a began record but no finished one. Example: A began
    // and finished, B only began, C only finished gives 1. Using sets means repeated phases count
    // once.
    std::unordered_set<UUID> opened;
    std::unordered_set<UUID> closed;
    // Run IDs go through an ordered set of strings: each appears once, in text order, and is
    // parsed back into the manifest further down.
    std::set<std::string> runs;
    std::optional<std::chrono::system_clock::time_point> earliest;
    std::optional<std::chrono::system_clock::time_point> latest;
    for (const auto& record : journal.records) {
      if (record.event.phase == DiagnosticPhase::began) opened.insert(record.event.context.spanID);
      if (record.event.phase == DiagnosticPhase::finished) {
        closed.insert(record.event.context.spanID);
      }
      runs.insert(record.runID.description());
      if (!earliest || record.wallTimeUTC < *earliest) earliest = record.wallTimeUTC;
      if (!latest || record.wallTimeUTC > *latest) latest = record.wallTimeUTC;
    }
    std::int64_t incompleteSpans = 0;
    for (const auto& span : opened) incompleteSpans += closed.count(span) ? 0 : 1;

    // Any loss or doubt marks the bundle partial; a system log that was simply not requested does
    // not.
    const bool partial = journal.truncated || journal.dropped != 0 || journal.recoveredLines > 0 ||
                         incompleteSpans != 0 || packaging.journalStatus != "available" ||
                         systemLog.truncated ||
                         (systemLog.status != "available" && systemLog.status != "not_requested");

    std::vector<StoredZipWriter::Entry> entries;
    entries.push_back({"events.ndjson", std::move(events)});
    entries.push_back({"metrics.json", std::move(metrics)});
    entries.push_back(
        {"README.txt", readme(packaging.journalStatus, systemLog, journal, incompleteSpans)});
    // system-log.ndjson is added only when there are system-log lines, but its status still goes
    // into the manifest.
    if (!systemLog.records.empty()) {
      entries.push_back({"system-log.ndjson", std::move(systemLogLines)});
    }

    DiagnosticManifest manifest;
    // Retention is divided into days, for example 604,800 gives 7.0.
    manifest.retentionDays = journal_.limits.retention / 86'400.0;
    manifest.journalLimitBytes = journal_.limits.totalBytes;
    manifest.temporaryExportLimitBytes = configuration_.exportBytes;
    // A configured divisor of 0 is reported as 1.
    manifest.detailSampleDivisor = std::max<std::uint64_t>(configuration_.detailSampleDivisor, 1);
    manifest.exportID = id;
    manifest.environment = environment_;
    manifest.requestedRange = packaging.range;
    // Read again here, so generatedAt is the packaging time, later than the time used for the log
    // window.
    manifest.generatedAt = wallClock_();
    manifest.actualStart = earliest;
    manifest.actualEnd = latest;
    for (const auto& run : runs) manifest.runIDs.push_back(*UUID::parse(run));
    manifest.cutoff = journal.cutoff;
    manifest.events = static_cast<std::int64_t>(journal.records.size());
    manifest.dropped = journal.dropped;
    // With storage available the journal reports nothing as unflushed; otherwise the count read at
    // packaging time is given.
    manifest.pendingUnflushed = packaging.journalStatus == "available" ? 0 : pending;
    manifest.recoveredLines = journal.recoveredLines;
    manifest.incompleteSpans = incompleteSpans;
    manifest.truncated = journal.truncated;
    manifest.partial = partial;
    manifest.journalStatus = packaging.journalStatus;
    manifest.systemLogStatus = systemLog.status;
    manifest.systemLogOmitted = systemLog.omitted;
    // Describes only the entries so far, so the manifest lists every other file but not itself.
    for (const auto& entry : entries) manifest.files.push_back(describe(entry));
    entries.push_back({"manifest.json", encoder.encode(Json(manifest))});

    // The byte limit and a stop predicate go to the writer; the size it returns is the one
    // reported in the DiagnosticExport.
    const auto bytes = StoredZipWriter::write(entries, location, configuration_.exportBytes,
                                              [&stop] { return stop.stop_requested(); });
    // Trimming and the last cancellation check come after the write, so a stop or a failed removal
    // here still discards the just-written bundle in the catch.
    trimExports(location);
    checkCancellation(stop);
    return DiagnosticExport{id,      location,
                            bytes,   static_cast<std::int64_t>(journal.records.size()),
                            partial, journal.dropped};
  } catch (...) {
    // Nothing of a failed export is kept.
    std::error_code ignored;
    // Runs even when the file was never created; the removal error is ignored so the original
    // exception is the one rethrown.
    fs::remove(location, ignored);
    throw;
  }
}

void DiagnosticExporter::prepareDirectory() {
  // Each missing folder is made owner-only; the export folder itself is
  // tightened again on every export, and must be a real folder, not a link.
  fs::path partial;
  for (const auto& component : directory_) {
    partial /= component;
    // Each prefix of the path is created in turn; an existing one (EEXIST) is accepted whatever
    // its mode, and the mode of new folders is still reduced by the umask.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      throw fs::filesystem_error("create export directory", partial,
                                 std::error_code(errno, std::generic_category()));
    }
  }
  struct stat info {};
  // lstat does not follow a link at the final component, so a link there fails the S_ISDIR test
  // below.
  if (::lstat(directory_.c_str(), &info) != 0) {
    throw fs::filesystem_error("inspect export directory", directory_,
                               std::error_code(errno, std::generic_category()));
  }
  if (!S_ISDIR(info.st_mode)) {
    throw fs::filesystem_error("export directory is not a directory", directory_,
                               std::make_error_code(std::errc::not_a_directory));
  }
  // Tightens the folder even when it already existed with a wider mode.
  if (::chmod(directory_.c_str(), 0700) != 0) {
    throw fs::filesystem_error("restrict export directory", directory_,
                               std::error_code(errno, std::generic_category()));
  }
}

bool DiagnosticExporter::isManagedExport(const fs::path& location) {
  const std::string name = location.filename().string();
  // The length check makes sure the UUID part is non-empty, so "ORVANE-.orvanediag.zip" is
  // rejected before parsing.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  auto middle =
      std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!UUID::parse(middle)) return false;
  struct stat info {};
  // Only a regular file counts; a link with a bundle's name is ignored and never removed or
  // trimmed.
  return ::lstat(location.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<fs::path> DiagnosticExporter::managedExports() {
  std::vector<std::pair<std::chrono::system_clock::time_point, fs::path>> found;
  // directory_iterator throws when the folder is missing or unreadable; callers run after
  // prepareDirectory.
  for (const auto& entry : fs::directory_iterator(directory_)) {
    if (isManagedExport(entry.path())) {
      found.emplace_back(modificationDate(entry.path()), entry.path());
    }
  }
  // Oldest first; the stable sort keeps directory order among equal dates.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<fs::path> result;
  result.reserve(found.size());
  for (auto& [date, path] : found) result.push_back(std::move(path));
  return result;
}

void DiagnosticExporter::removeStaleExports() {
  for (const auto& path : managedExports()) {
    // The threshold is recomputed for each file from the wall clock, with exportRetention taken in
    // seconds.
    const auto threshold = addSeconds(wallClock_(), -configuration_.exportRetention);
    if (modificationDate(path) < threshold) {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  }
}

// Removes the oldest managed bundles, never `keeping`, until the total is at most exportBytes.
// Example: limit 10 MB with bundles of 4, 5 and a new 3 MB (12 MB) removes the 4 MB one and stops
// at 8 MB. `keeping` alone may still exceed the limit.
void DiagnosticExporter::trimExports(const fs::path& keeping) {
  const auto exports = managedExports();
  std::int64_t total = 0;
  for (const auto& path : exports) total += fileSize(path);
  for (const auto& path : exports) {
    if (path.filename() == keeping.filename()) continue;
    if (!(configuration_.exportBytes < total)) break;
    const auto size = fileSize(path);
    // The throwing overload: a failed removal propagates, and buildBundle then deletes the new
    // bundle too.
    fs::remove(path);  // a failure fails the export
    total -= size;
  }
}

bool DiagnosticExporter::isOwnBundle(const DiagnosticExport& bundle) const {
  // The file name must be exactly the name made from the bundle's own ID, so a renamed or foreign
  // file with a different ID is refused.
  if (bundle.url.filename() != bundleName(bundle.id)) return false;
  auto folder = canonicalFolder(bundle.url.parent_path());
  auto own = canonicalFolder(directory_);
  return folder && own && *folder == *own;
}

void DiagnosticExporter::discard(const DiagnosticExport& bundle) {
  if (!isOwnBundle(bundle)) return;
  auto folder = canonicalFolder(directory_);
  if (!folder) return;
  // The path is rebuilt from the exporter's canonical folder and the file name, so a different
  // folder in bundle.url has no effect once it has passed isOwnBundle.
  const auto path = *folder / bundle.url.filename();
  // Queued behind any running export or save; discard itself returns at once and reports nothing.
  queue_->post([path] {
    // Removes the entry itself, never what a link there points to.
    std::error_code ignored;
    fs::remove(path, ignored);
  });
}

void DiagnosticExporter::save(const DiagnosticExport& bundle, const fs::path& destination,
                              const std::stop_token& stop) {
  if (!isOwnBundle(bundle)) {
    log(SystemLogLevel::error, kSaveRejected);
    throw DiagnosticExportError::storage();
  }
  try {
    DiagnosticWorker::run(
        *queue_, configuration_.exportTimeout, {},
        [this, bundle, destination](std::stop_token stop) {
          copyBundle(bundle, destination, stop);
        },
        stop);
  } catch (const DiagnosticExportError&) {
    throw;
  } catch (const CancellationError&) {
    throw;
  } catch (const std::system_error& error) {
    // The description may name the user's paths: it stays out of the log.
    log(SystemLogLevel::error, std::string("另存诊断包失败：") + error.code().category().name() +
                                   " " + std::to_string(error.code().value()) + " <private>");
    throw;
  } catch (const std::exception&) {
    log(SystemLogLevel::error, "另存诊断包失败：unknown 0 <private>");
    throw;
  }
}

void DiagnosticExporter::copyBundle(const DiagnosticExport& bundle, const fs::path& destination,
                                    const std::stop_token& stop) {
  checkCancellation(stop);
  // The source is read from the exporter's canonical folder, not from bundle.url.
  auto folder = canonicalFolder(directory_);
  if (!folder) throw DiagnosticExportError::storage();
  fs::path parent = destination.parent_path();
  if (parent.empty()) parent = ".";
  const fs::path temporary =
      parent / (std::string(kSaveTemporaryPrefix) + UUID::random().description());

  // O_NOFOLLOW refuses a link at the bundle's name; fstat then checks the file actually opened,
  // not the name.
  FileDescriptor source(
      ::open((*folder / bundle.url.filename()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (source.get() < 0) throwErrno("open diagnostic archive");
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) throwErrno("inspect diagnostic archive");
  if (!S_ISREG(info.st_mode)) throw DiagnosticExportError::storage();

  auto removeTemporary = [&] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  };
  {
    // O_EXCL fails on any existing entry at the temporary name, a link included, so no existing
    // file is written through.
    FileDescriptor target(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (target.get() < 0) throwErrno("create saved diagnostic archive");
    try {
      std::vector<char> buffer(65'536);
      while (true) {
        ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
        if (count < 0) {
          // An interrupted read is retried; any other error removes the temporary file through the
          // catch.
          if (errno == EINTR) continue;
          throwErrno("read diagnostic archive");
        }
        if (count == 0) break;
        const int error = writeAll(
            target.get(), std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        if (error != 0) {
          throw std::system_error(error, std::generic_category(), "write saved diagnostic archive");
        }
      }
      // The data is forced to disk before the rename makes it visible at the destination.
      if (::fsync(target.get()) != 0) throwErrno("write saved diagnostic archive");
    } catch (...) {
      removeTemporary();
      throw;
    }
  }
  // The stop token is checked only here, after the copy and before the rename; a stop requested
  // earlier still lets the copy finish.
  if (stop.stop_requested()) {
    removeTemporary();
    throw CancellationError{};
  }
  // Replaces whatever file is at the destination, or creates it.
  if (::rename(temporary.c_str(), destination.c_str()) != 0) {
    // errno is saved first because removeTemporary may change it.
    const int error = errno;
    removeTemporary();
    throw std::system_error(error, std::generic_category(), "save diagnostic archive");
  }
}

}  // namespace orvane
