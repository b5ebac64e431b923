/*
 * Keeps the journal's records on disk as newline-delimited segment files in a private directory,
 * plus a coverage file that records how far eviction has reached and which run it last touched.
 * prepare() runs lazily before the first append or snapshot: it creates the directory, loads
 * coverage, trims torn last lines and evicts. append() writes a batch into the open segment,
 * rotates to a new file when a line would overflow it, and deletes the oldest segments to stay
 * within the byte budget. After any failure, append() refuses further writes for a refusal period
 * on the monotonic clock. readSnapshot() reads segments newest first, keeps one copy of each
 * record within the caps and sorts them by run and sequence. Each deletion saves coverage first,
 * so snapshots can report a range as truncated.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticJournalWriter.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

using std::chrono::system_clock;

// Seconds from 1970-01-01 to the reference date of "coverage.json", 2001-01-01.
constexpr double kReferenceDateOffset = 978'307'200.0;
// Dates in "coverage.json" beyond this many seconds from the reference date
// cannot be held by the clock and count as an unreadable file.
constexpr double kCoverageDateLimit = 9.0e9;

// Segment names are the prefix, a 20-digit zero-padded millisecond stamp, the run, the index and
// the extension. Because the fixed-width stamp leads, sorting by name puts older segments first.
constexpr std::string_view kSegmentPrefix = "events-";
constexpr std::string_view kSegmentExtension = ".ndjson";

// Reads errno at the throw, so nothing that can change errno may run between the failed call and
// this one; makePrivateDirectory restores errno for that reason.
[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// a + b > limit, without overflow.
bool exceeds(std::int64_t a, std::int64_t b, std::int64_t limit) {
  // An overflowing sum counts as exceeding any limit: a = INT64_MAX with b = 1 returns true
  // instead of wrapping negative.
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return true;
  return sum > limit;
}

system_clock::time_point modificationTime(const struct stat& info) {
  auto since =
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(since));
}

// Reads up to `count` bytes at `offset`; fewer only at the end of the file.
std::string readAt(int fd, std::size_t count, off_t offset, const std::string& what) {
  // The string starts zero-filled to `count` and is then cut back to what pread delivered. EINTR
  // is retried, other errors throw, and a zero read ends the loop at end of file. Callers check
  // the size: repair treats a short tail as EIO, and readCoverage asks for one byte past its limit
  // to catch a file that grew.
  std::string data(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, data.data() + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno(what);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  data.resize(done);
  return data;
}

// Creates `directory` and any missing parent with mode 0700, then sets the
// directory's own mode to 0700.
void makePrivateDirectory(const std::filesystem::path& directory) {
  std::filesystem::path prefix;
  for (const auto& part : directory) {
    prefix /= part;
    // The root itself is not created; every other prefix is created or must already exist.
    if (prefix == prefix.root_path()) continue;
    if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
    // When mkdir fails for another reason, such as no permission on an existing parent, an
    // existing directory is still accepted. errno is restored so the thrown error reports mkdir's
    // failure, not stat's.
    int error = errno;
    struct stat info {};
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    errno = error;
    throwErrno("cannot create " + prefix.string());
  }
  // Only the last directory is chmodded; parents that already existed keep their mode.
  if (::chmod(directory.c_str(), 0700) != 0) throwErrno("cannot protect " + directory.string());
}

bool isSegmentName(std::string_view name) {
  // The length test makes the name hold the whole prefix and the whole extension without the two
  // overlapping, so "events-.ndjson" (14 characters) passes.
  return name.size() > kSegmentPrefix.size() + kSegmentExtension.size() - 1 &&
         name.substr(0, kSegmentPrefix.size()) == kSegmentPrefix &&
         name.size() >= kSegmentExtension.size() &&
         name.substr(name.size() - kSegmentExtension.size()) == kSegmentExtension;
}

// The run named by a segment file: pieces 3 to 7 of the name without its
// extension, split at "-" with empty pieces left out.
std::optional<UUID> segmentRun(std::string_view name) {
  // For "events-<stamp>-<a>-<b>-<c>-<d>-<e>-<index>.ndjson" the pieces are events, the stamp, five
  // run groups and the index, eight in all. Indices 2 to 6, rejoined with "-", give the run text.
  // Dropping empty pieces keeps the count at eight even when the stamp starts with its own "-".
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('-', start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start) pieces.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.size() < 8) return std::nullopt;
  std::string text;
  for (std::size_t i = 2; i <= 6; ++i) {
    if (i > 2) text += '-';
    text += pieces[i];
  }
  return UUID::parse(text);
}

bool runBefore(const DiagnosticRecord& a, const DiagnosticRecord& b) {
  // Upper-case hexadecimal text sorts as the bytes do.
  if (a.runID != b.runID) return a.runID < b.runID;
  // Within one run, records are in sequence order; readSnapshot uses this as its final sort.
  return a.sequence < b.sequence;
}

}  // namespace

// Stored as seconds since the reference date, so the time point 978,307,200 s after the Unix epoch
// is written as 0.
void to_json(Json& json, const DiagnosticJournalCoverage& value) {
  double seconds = std::chrono::duration<double>(value.evictedThrough.time_since_epoch()).count() -
                   kReferenceDateOffset;
  json = Json{{"evictedThrough", seconds}, {"lastEvictedRun", value.lastEvictedRun}};
}

void from_json(const Json& json, DiagnosticJournalCoverage& value) {
  auto seconds = json::read<double>(json, "evictedThrough");
  // The test is written in negated form so that NaN, which fails every comparison, is rejected
  // along with values beyond ±9e9 seconds.
  if (!(std::fabs(seconds) <= kCoverageDateLimit)) {
    throw JsonDecodingError("$.evictedThrough: date is out of range");
  }
  // Shifts back from reference-date seconds to Unix-epoch seconds before building the time point.
  value.evictedThrough = addSeconds(system_clock::time_point{}, seconds + kReferenceDateOffset);
  value.lastEvictedRun = json::read<UUID>(json, "lastEvictedRun");
}

// Only stores its inputs; no file is touched until prepare(). runText_ is the run's text, used to
// spot this run's segments by name.
DiagnosticJournalWriter::DiagnosticJournalWriter(std::filesystem::path directory, UUID runID,
                                                 DiagnosticJournalLimits limits,
                                                 DiagnosticWallClock wallClock,
                                                 DiagnosticClock monotonic)
    : directory_(std::move(directory)),
      runID_(runID),
      runText_(runID.description()),
      limits_(limits),
      wallClock_(std::move(wallClock)),
      monotonic_(std::move(monotonic)) {}

DiagnosticJournalWriter::~DiagnosticJournalWriter() = default;

std::string DiagnosticJournalWriter::segmentName(system_clock::time_point created, const UUID& run,
                                                 std::int64_t index) {
  double milliseconds =
      std::chrono::duration<double, std::milli>(created.time_since_epoch()).count();
  char stamp[64];
  // %020.0f rounds to whole milliseconds and pads to 20 digits: a segment created 5,000 ms after
  // the epoch with index 3 gives "events-00000000000000005000-<run>-3.ndjson".
  std::snprintf(stamp, sizeof stamp, "%020.0f", milliseconds);
  return std::string(kSegmentPrefix) + stamp + "-" + run.description() + "-" +
         std::to_string(index) + std::string(kSegmentExtension);
}

std::int64_t DiagnosticJournalWriter::byteBudget(const DiagnosticJournalLimits& limits) {
  // Reserves kCoverageMaxBytes of totalBytes for the coverage file, and the ternary stops the
  // subtraction from underflowing. The floor of 1 means a totalBytes at or below the reserve
  // leaves a 1-byte budget, in which appendBody fits no non-empty line.
  std::int64_t budget =
      limits.totalBytes < std::numeric_limits<std::int64_t>::min() + kCoverageMaxBytes
          ? std::numeric_limits<std::int64_t>::min()
          : limits.totalBytes - kCoverageMaxBytes;
  return std::max<std::int64_t>(budget, 1);
}

// Lists regular files with segment names, sorted by name and so oldest first. Entries that vanish
// before fstatat, symlinks (fstatat does not follow them) and other file types are left out.
std::vector<DiagnosticJournalWriter::Segment> DiagnosticJournalWriter::listSegments() const {
  DIR* listing = ::opendir(directory_.c_str());
  if (listing == nullptr) throwErrno("cannot list " + directory_.string());
  std::vector<Segment> segments;
  int directoryFd = ::dirfd(listing);
  errno = 0;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (!isSegmentName(name)) continue;
    struct stat info {};
    if (::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    segments.push_back(Segment{std::string(name), directory_ / std::string(name),
                               static_cast<std::int64_t>(info.st_size), modificationTime(info)});
  }
  ::closedir(listing);
  std::sort(segments.begin(), segments.end(),
            [](const Segment& a, const Segment& b) { return a.name < b.name; });
  return segments;
}

bool DiagnosticJournalWriter::isCurrent(const Segment& segment) const {
  // Matches by file name against the open segment; evict and appendBody skip the segment for which
  // this is true.
  return file_.valid() && current_ && current_->filename() == segment.name;
}

void DiagnosticJournalWriter::prepare() {
  makePrivateDirectory(directory_);
  readCoverage();
  for (const Segment& segment : listSegments()) repair(segment);
  // initialized_ is set only after every repair succeeds, so a failed repair makes the next append
  // or snapshot prepare again. A failure in the evict that follows does not.
  initialized_ = true;
  evict();
}

void DiagnosticJournalWriter::readCoverage() {
  // A failure to open, check or read the file leaves coverage_ as it was; only a file that reads
  // but does not decode clears it.
  auto path = directory_ / kCoverageName;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kCoverageMaxBytes) {
    return;
  }
  std::string contents;
  try {
    // Asks for one byte beyond the limit, so a file that grew after fstat fails the size test
    // below.
    contents = readAt(fd.get(), kCoverageMaxBytes + 1, 0, "cannot read " + path.string());
  } catch (const std::system_error&) {
    return;
  }
  if (contents.size() > static_cast<std::size_t>(kCoverageMaxBytes)) return;
  try {
    coverage_ = json::as<Coverage>(parseJson(contents));
  } catch (const JsonDecodingError&) {
    coverage_.reset();
  }
  // True when an earlier process with this run identifier already evicted one of its segments;
  // currentRun snapshots then start out truncated.
  evictedCurrentRun_ = coverage_ && coverage_->lastEvictedRun == runID_;
}

void DiagnosticJournalWriter::repair(const Segment& segment) {
  const std::string what = "cannot repair " + segment.path.string();
  FileDescriptor fd(::open(segment.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) throwErrno(what);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throwErrno(what);
  if (info.st_size == 0) return;
  auto size = static_cast<std::uint64_t>(info.st_size);
  // Only the last kRepairTailBytes are read. If the last byte is not a newline, the file is cut
  // just after the tail's last newline, or at the tail's start when the tail has none. Example: a
  // 100-byte file read whole, with its last newline at index 79, becomes 80 bytes.
  std::size_t tailLength =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kRepairTailBytes));
  off_t tailStart = static_cast<off_t>(size - tailLength);
  std::string tail = readAt(fd.get(), tailLength, tailStart, what);
  // The file shrank after fstat; this is reported as EIO.
  if (tail.size() != tailLength) {
    errno = EIO;
    throwErrno(what);
  }
  if (tail.back() != '\n') {
    // A torn last line: keep everything up to the last complete one.
    auto lastFeed = tail.rfind('\n');
    off_t cut =
        lastFeed == std::string::npos ? tailStart : tailStart + static_cast<off_t>(lastFeed + 1);
    if (::ftruncate(fd.get(), cut) != 0) throwErrno(what);
    // Each cut counts as one recovered line, and every snapshot of this process reports the count.
    recoveredLines_ += 1;
  }
  if (::fchmod(fd.get(), 0600) != 0) throwErrno(what);
}

void DiagnosticJournalWriter::closeFile() {
  if (const int error = file_.close(); error != 0) {
    throw std::system_error(error, std::generic_category(), "cannot close the journal segment");
  }
}

void DiagnosticJournalWriter::rotate() {
  closeFile();
  // The index advances before the open, so after a failed rotation the next attempt uses a new
  // name.
  index_ += 1;
  auto path = directory_ / segmentName(wallClock_(), runID_, index_);
  // A file of that name is replaced, never written through: unlink removes a
  // link itself, and O_EXCL|O_NOFOLLOW refuses whatever appears in between.
  ::unlink(path.c_str());
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600));
  if (fd.get() < 0) throw DiagnosticExportError::storage();
  current_ = path;
  size_ = 0;
  // The mode asked of open is narrowed by the umask; the file is 0600 exactly.
  if (::fchmod(fd.get(), 0600) != 0) throwErrno("cannot protect " + path.string());
  // file_ is set only after fchmod succeeds; if fchmod fails, no segment is open and the next
  // append rotates again.
  file_ = std::move(fd);
}

void DiagnosticJournalWriter::remove(const Segment& segment) {
  // A segment that is already gone counts as removed.
  if (::unlink(segment.path.c_str()) != 0 && errno != ENOENT) {
    throwErrno("cannot delete " + segment.path.string());
  }
}

// Totals all segments, the open one included, then walks them oldest first. Each segment that is
// not open is deleted while the total is over budget or when it is older than retention. Example:
// budget 10 with segments of 6, 6 and 6 bytes, the last one open, goes 18 → 12 → 6. Returns the
// bytes left.
std::int64_t DiagnosticJournalWriter::evict() {
  auto segments = listSegments();
  std::int64_t total = 0;
  for (const Segment& segment : segments) total += segment.size;
  auto ageLimit = addSeconds(wallClock_(), -limits_.retention);
  const std::int64_t budget = byteBudget(limits_);
  for (const Segment& segment : segments) {
    if (isCurrent(segment)) continue;
    if (total <= budget && segment.modified >= ageLimit) continue;
    // Coverage is saved before the delete, so coverage is never behind the files on disk.
    saveCoverage(segment, segment.modified);
    remove(segment);
    total -= segment.size;
  }
  return total;
}

void DiagnosticJournalWriter::saveCoverage(const Segment& segment,
                                           system_clock::time_point modified) {
  if (segment.name.find(runText_) != std::string::npos) evictedCurrentRun_ = true;
  Coverage next;
  // evictedThrough only moves forward; the first eviction starts from kDistantPast.
  next.evictedThrough = std::max(coverage_ ? coverage_->evictedThrough : kDistantPast, modified);
  // Once any segment of this run is evicted, lastEvictedRun names this run from then on. Otherwise
  // it is the run parsed from the name, or a random identifier when the name holds none.
  if (evictedCurrentRun_) {
    next.lastEvictedRun = runID_;
  } else if (auto run = segmentRun(segment.name)) {
    next.lastEvictedRun = *run;
  } else {
    next.lastEvictedRun = UUID::random();
  }
  coverage_ = next;

  // Replaced atomically: a reader sees the old coverage or the whole new one.
  const auto target = directory_ / kCoverageName;
  try {
    AtomicWriteOptions options;
    options.newFileMode = 0600;
    options.keepExistingMode = false;
    writeFileAtomically(target, writeJson(Json(next)), options);
  } catch (const std::system_error& error) {
    throw std::system_error(error.code(), "cannot save " + target.string());
  }
}

DiagnosticJournalWriter::AppendResult DiagnosticJournalWriter::append(
    const std::vector<DiagnosticRecord>& batch) {
  // During the refusal period after a failure, append throws at once without touching the disk.
  if (monotonic_.now() < retryAfterNs_) throw DiagnosticExportError::storage();
  try {
    return appendBody(batch);
  } catch (...) {
    // Any exception starts a new refusal period and is rethrown. Lines written before the failure
    // stay on disk, and a record written again later is kept once by readSnapshot.
    std::uint64_t now = monotonic_.now();
    constexpr auto kPeriod =
        static_cast<std::uint64_t>(std::chrono::nanoseconds(kRefusalPeriod).count());
    // Saturates: a `now` within kRefusalPeriod of the maximum gives the maximum instead of
    // wrapping to a small value.
    retryAfterNs_ = now > std::numeric_limits<std::uint64_t>::max() - kPeriod
                        ? std::numeric_limits<std::uint64_t>::max()
                        : now + kPeriod;
    throw;
  }
}

DiagnosticJournalWriter::AppendResult DiagnosticJournalWriter::appendBody(
    const std::vector<DiagnosticRecord>& batch) {
  if (!initialized_) prepare();
  DiagnosticEncoder encoder = makeDiagnosticEncoder();
  std::int64_t total = evict();
  const std::int64_t budget = byteBudget(limits_);
  AppendResult result;
  for (const DiagnosticRecord& record : batch) {
    std::string line = record.encodeLine(encoder);
    auto length = static_cast<std::int64_t>(line.size());
    // Lines that could never fit are dropped and counted: those longer than kMaxLineBytes, or
    // whose size with the newline exceeds one segment or the whole budget.
    if (line.size() > DiagnosticRecord::kMaxLineBytes || exceeds(length, 1, limits_.segmentBytes) ||
        exceeds(length, 1, budget)) {
      result.dropped += 1;
      continue;
    }
    line += '\n';
    const std::int64_t len = length + 1;
    // Rotates when no segment is open or the line would push the open one past segmentBytes.
    // Example: with segmentBytes 100, size_ 95 and len 10, a new segment is opened.
    if (!file_.valid() || exceeds(size_, len, limits_.segmentBytes)) rotate();
    // Over budget: the oldest segments that are not open are deleted, from a fresh listing, until
    // the line fits. If it still does not fit, the record is dropped below.
    if (exceeds(total, len, budget)) {
      for (const Segment& segment : listSegments()) {
        if (isCurrent(segment)) continue;
        saveCoverage(segment, segment.modified);
        remove(segment);
        total -= segment.size;
        if (!exceeds(total, len, budget)) break;
      }
    }
    if (exceeds(total, len, budget)) {
      result.dropped += 1;
      continue;
    }
    // A write error throws out of the batch, and the counts for records already written are lost
    // with it.
    if (const int error = writeAll(file_.get(), line); error != 0) {
      throw std::system_error(error, std::generic_category(), "cannot write the journal segment");
    }
    size_ += len;
    total += len;
    result.written += 1;
  }
  // storedBytes is the total after a final eviction, which can also remove segments that aged out
  // during the batch.
  result.storedBytes = evict();
  return result;
}

DiagnosticJournalSnapshot DiagnosticJournalWriter::readSnapshot(DiagnosticRange range,
                                                                std::uint64_t cutoff,
                                                                std::uint64_t dropped,
                                                                const std::stop_token& stop) {
  if (!initialized_) prepare();
  const bool currentRun = range == DiagnosticRange::currentRun;
  auto window = diagnosticRangeWindow(range);
  // Each window counts back from a single clock reading taken here.
  const auto since = window ? addSeconds(wallClock_(), -*window) : kDistantPast;

  DiagnosticJournalSnapshot snapshot;
  snapshot.cutoff = cutoff;
  snapshot.dropped = dropped;
  // The snapshot starts truncated when records of the range may already be gone. For currentRun
  // that is when this run lost a segment; otherwise it is when eviction reached into the window.
  // Example: recent looks back to now − 900 s, and coverage evicted through 10 minutes ago falls
  // inside it.
  snapshot.truncated = currentRun ? evictedCurrentRun_
                                  : (coverage_ ? coverage_->evictedThrough : kDistantPast) >= since;
  snapshot.recoveredLines = recoveredLines_;
  std::unordered_set<std::string> seen;
  std::int64_t bytes = 0;

  auto segments = listSegments();
  // Segments are read newest first and their lines last first, so when a cap is reached the newest
  // records are the ones kept.
  for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
    checkCancellation(stop);
    // A segment last modified before the window is skipped unread.
    if (!currentRun && segment->modified < since) continue;
    // Size is checked from the listing and again after open, since the file may have grown in
    // between; an oversized segment is not read and marks the snapshot truncated.
    if (segment->size > limits_.segmentBytes) {
      snapshot.truncated = true;
      continue;
    }
    const std::string what = "cannot read " + segment->path.string();
    FileDescriptor fd(::open(segment->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) throwErrno(what);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwErrno(what);
    if (!S_ISREG(info.st_mode)) continue;
    if (info.st_size > limits_.segmentBytes) {
      snapshot.truncated = true;
      continue;
    }
    const std::string contents = readAt(fd.get(), static_cast<std::size_t>(info.st_size), 0, what);

    std::vector<std::string_view> lines;
    std::string_view text = contents;
    // Splits at newlines and drops empty lines; a final line without a newline is still taken.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      if (end > start) lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    // The last line first: of two copies of one record, the later one wins.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      checkCancellation(stop);
      auto record = DiagnosticRecord::decodeLine(*line);
      if (!record) {
        snapshot.recoveredLines += 1;
        continue;
      }
      // Records of this run made after the cutoff are left out; records of other runs are not
      // compared with the cutoff.
      if (record->runID == runID_ && record->sequence > cutoff) continue;
      if (currentRun ? record->runID != runID_ : record->wallTimeUTC < since) continue;
      // Records are deduplicated by record identifier, and the first one seen wins.
      if (!seen.insert(record->recordID()).second) continue;
      // Once the record or byte cap is reached, further records are skipped and the snapshot is
      // marked truncated, but scanning goes on. bytes counts each line plus its newline.
      if (static_cast<std::int64_t>(snapshot.records.size()) >= limits_.snapshotRecords ||
          exceeds(bytes, static_cast<std::int64_t>(line->size()), limits_.snapshotBytes)) {
        snapshot.truncated = true;
        continue;
      }
      snapshot.records.push_back(std::move(*record));
      bytes += static_cast<std::int64_t>(line->size()) + 1;
    }
  }
  // Records were gathered newest first; they are re-sorted by run and sequence.
  std::sort(snapshot.records.begin(), snapshot.records.end(), runBefore);
  return snapshot;
}

}  // namespace orvane
