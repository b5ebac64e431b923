#include "OrvaneAdapters/Diagnostics/DiagnosticExporter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "DiagnosticTestSupport.hpp"
#include "ExportTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryDirectory;

using testing::kOtherRun;
using testing::kRun;
// 1'700'000'000 s after the epoch is 2023-11-14T22:13:20Z, the base for every record time and the
// file dates below.
const std::chrono::system_clock::time_point kNow{1'700'000'000s};

// Builds a configurationWrite record stamped kNow + offset. Only a finished phase gets a success
// outcome and a 5'000'000 ns (5 ms) duration, so a began record alone leaves its span open.
DiagnosticRecord record(const UUID& run, std::uint64_t sequence, DiagnosticPhase phase,
                        const TraceContext& context, std::chrono::seconds offset = 0s) {
  DiagnosticEvent event;
  event.operation = DiagnosticOperation::configurationWrite;
  event.phase = phase;
  event.context = context;
  if (phase == DiagnosticPhase::finished) {
    event.outcome = DiagnosticOutcome::success;
    event.metrics.durationNs = 5'000'000;
  }
  return DiagnosticRecord(run, sequence, kNow + offset, event);
}

// Blocks the export queue from inside the packaging step (which reads the
// journal's status there) until released.
struct Gate {
  std::mutex mutex;
  std::condition_variable condition;
  bool open = false;
  std::atomic<int> waiting{0};
  // Increments waiting before blocking so another thread can poll waiting > 0 to learn that a
  // caller is parked; the predicate wait survives spurious wake-ups.
  void pass() {
    std::unique_lock lock(mutex);
    ++waiting;
    condition.wait(lock, [&] { return open; });
  }
  // open is set under the mutex and never reset, so every later pass() returns at once; notifying
  // after the lock is dropped wakes all parked callers.
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    condition.notify_all();
  }
};

struct ExporterFixture {
  explicit ExporterFixture(DiagnosticPolicyConfiguration configuration = {}) {
    ring = std::make_shared<ProcessLogRing>(1000, [] { return kNow; });
    journal.runID = kRun;
    // Range, timeout and stop token are ignored; a test sets snapshotError or snapshot before
    // exporting to choose what the exporter sees.
    journal.snapshot = [this](DiagnosticRange, std::chrono::nanoseconds, const std::stop_token&) {
      if (snapshotError) std::rethrow_exception(snapshotError);
      return snapshot;
    };
    journal.status = [this] {
      // Only calls from other threads hit the gate, so a status read on the test thread can never
      // deadlock against the test itself.
      if (std::this_thread::get_id() != testThread && gate) gate->pass();
      return status;
    };
    // Defaults to available storage, so journal_status reads "available" unless a test clears it.
    status.storageAvailable = true;
    make(configuration);
  }
  // Destroys the previous exporter before building the next one over the same directory. Each
  // reading of the monotonic clock adds monotonicStep, so elapsed time grows with the number of
  // reads: at 1'000'000 ns a step, ten reads span 10 ms.
  void make(DiagnosticPolicyConfiguration configuration) {
    exporter.reset();
    exporter = std::make_unique<DiagnosticExporter>(
        journal, folder.path() / "Diagnostics" / "Exports",
        DiagnosticEnvironment{"1.0", "1", "6.1.0", "x86_64", false}, configuration,
        [this] { return wallNow; },
        DiagnosticExporter::Options{
            ring, {ring}, {}, DiagnosticClock{[this] { return monotonic += monotonicStep; }}});
  }
  std::vector<fs::path> files() const {
    std::vector<fs::path> result;
    // A refusal that never created the directory still counts as leaving no file.
    if (!fs::exists(exporter->directory())) return result;
    for (const auto& entry : fs::directory_iterator(exporter->directory())) {
      result.push_back(entry.path());
    }
    return result;
  }

  TemporaryDirectory folder;
  std::thread::id testThread = std::this_thread::get_id();
  std::shared_ptr<ProcessLogRing> ring;
  DiagnosticExportJournal journal;
  DiagnosticJournalSnapshot snapshot;
  std::exception_ptr snapshotError;
  DiagnosticStatus status;
  std::shared_ptr<Gate> gate;
  std::chrono::system_clock::time_point wallNow = kNow;
  // Atomic so that readings taken on the exporter's thread and the test thread each get a distinct
  // value.
  std::atomic<std::uint64_t> monotonic{0};
  std::uint64_t monotonicStep = 1'000'000;  // each reading 1 ms later
  std::unique_ptr<DiagnosticExporter> exporter;
};

Json manifestOf(const fs::path& archive) {
  // at() throws if the archive has no manifest.json entry.
  return parseJson(testing::storedZipEntries(archive).at("manifest.json"));
}

// Python's zipfile checks every CRC and lists each entry's name, size and
// SHA-256, then prints README.txt and the last byte of events.ndjson.
std::string pythonReading(const fs::path& archive) {
  std::string script =
      "import sys, zipfile, hashlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    print(i.filename, i.file_size, "
      "hashlib.sha256(z.read(i.filename)).hexdigest())\n"
      "sys.stdout.write(z.read('README.txt').decode() + '|' + "
      "z.read('events.ndjson').decode()[-1:])\n";
  // A non-zero exit, such as a failed CRC assertion, is reported with stdout and stderr, but the
  // output is still returned for the checks that follow.
  const auto run = testing::runProgram({"python3", "-c", script, archive.string()});
  EXPECT_EQ(run.status, 0) << run.output << run.error;
  return run.output;
}

TEST(DiagnosticExporter, ArchiveWithEveryEntryIsReadByARealReader) {
  ExporterFixture fixture;
  auto open = TraceContext::make(std::nullopt, DiagnosticOrigin::menuBar);
  auto done = TraceContext::make(std::nullopt, DiagnosticOrigin::menuBar);
  // Sequences 1–3 belong to kRun and 4 to kOtherRun. Span open only begins, so it stays
  // incomplete; span done begins and finishes.
  fixture.snapshot.records = {record(kRun, 1, DiagnosticPhase::began, open, 5s),
                              record(kRun, 2, DiagnosticPhase::began, done, 1s),
                              record(kRun, 3, DiagnosticPhase::finished, done, 9s),
                              record(kOtherRun, 4, DiagnosticPhase::finished, done, 2s)};
  fixture.snapshot.cutoff = 3;
  DiagnosticEvent logged;
  logged.context = done;
  // One ring line is in the formatted record-line form and one is plain text. The manifest later
  // counts one omitted system-log line.
  fixture.ring->write("configuration", SystemLogLevel::standard,
                      formatDiagnosticLogLine(kRun.description() + ":2", logged));
  fixture.ring->write("configuration", SystemLogLevel::standard, "not a record line");

  // The second argument asks for the system log. The busy test passes false and gets
  // "not_requested" with one file fewer.
  auto result = fixture.exporter->export_(DiagnosticRange::currentRun, true);
  EXPECT_EQ(result.url, fixture.exporter->directory() / DiagnosticExporter::bundleName(result.id));
  EXPECT_EQ(result.events, 4);
  EXPECT_TRUE(result.partial);  // one span began without finishing
  EXPECT_EQ(static_cast<std::uintmax_t>(result.bytes), fs::file_size(result.url));
  struct stat info {};
  ASSERT_EQ(::stat(result.url.c_str(), &info), 0);
  // The archive is readable by its owner only, and the export directory is accessible to its owner
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(fixture.exporter->directory().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Python lists the five entries and their digests; the manifest agrees.
  const auto reading = pythonReading(result.url);
  // Everything before the README text is the listing: whitespace-separated name, size and digest
  // triples, read until the stream fails.
  std::istringstream digests(reading.substr(0, reading.find("ORVANE Ruzezuv")));
  std::vector<std::tuple<std::string, std::int64_t, std::string>> entries;
  std::string name, sha;
  std::int64_t size = 0;
  while (digests >> name >> size >> sha) entries.emplace_back(name, size, sha);
  // Four payload entries plus manifest.json, written last. The manifest's files array describes
  // the first four in the same order.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(std::get<0>(entries[3]), "system-log.ndjson");
  EXPECT_EQ(std::get<0>(entries[4]), "manifest.json");
  auto manifest = manifestOf(result.url);
  ASSERT_EQ(manifest["files"].size(), 4u);
  for (std::size_t index = 0; index < 4; ++index) {
    EXPECT_EQ(manifest["files"][index]["name"], std::get<0>(entries[index]));
    EXPECT_EQ(manifest["files"][index]["bytes"], std::get<1>(entries[index]));
    EXPECT_EQ(manifest["files"][index]["sha256"], std::get<2>(entries[index]));
  }
  EXPECT_EQ(manifest["incomplete_spans"], 1);
  EXPECT_EQ(manifest["events"], 4);
  EXPECT_EQ(manifest["cutoff"], 3);
  EXPECT_EQ(manifest["journal_status"], "available");
  EXPECT_EQ(manifest["system_log_status"], "available");
  EXPECT_EQ(manifest["system_log_omitted"], 1);
  // The extremes of the record times: kNow is 22:13:20, the smallest offset is 1 s (21) and the
  // largest 9 s (29). Offsets 5 s and 2 s, including the other run's record, fall between them.
  EXPECT_EQ(manifest["actual_start"], "2023-11-14T22:13:21Z");
  EXPECT_EQ(manifest["actual_end"], "2023-11-14T22:13:29Z");
  // Both run identifiers of the snapshot appear, the other run first.
  EXPECT_EQ(manifest["run_i_ds"], Json::array({kOtherRun.description(), kRun.description()}));
  // These values come from the default DiagnosticPolicyConfiguration the fixture passes.
  EXPECT_EQ(manifest["retention_days"], 7);
  EXPECT_EQ(manifest["detail_sample_divisor"], 64);
  EXPECT_EQ(manifest["export_id"], result.id.description());

  // events.ndjson ends with a line feed; README.txt without one.
  const auto readme = reading.substr(reading.find("ORVANE Ruzezuv"));
  EXPECT_NE(readme.find("journal 状态：available；系统日志状态：available；丢记录：0。\n"
                        "裁剪：false；恢复/无效行：0；未闭合 span：1。\n"),
            std::string::npos)
      << readme;
  EXPECT_NE(readme.find("不会向服务器自动提交。|\n"), std::string::npos);
  // The slice ends with "|" plus events.ndjson's final line feed. So of these eight line feeds,
  // seven belong to README.txt itself.
  EXPECT_EQ(std::count(readme.begin(), readme.end(), '\n'), 8);
}

// A snapshot that throws busy still yields an archive. The dropped count comes from status, there
// are no events or record time range, and without the system log only three files are listed.
TEST(DiagnosticExporter, BusyJournalStillGivesAnArchive) {
  ExporterFixture fixture;
  fixture.snapshotError = std::make_exception_ptr(DiagnosticExportError::busy());
  fixture.status.dropped = 7;
  auto result = fixture.exporter->export_(DiagnosticRange::recent, false);
  EXPECT_TRUE(result.partial);
  EXPECT_EQ(result.events, 0);
  EXPECT_EQ(result.dropped, 7u);
  auto manifest = manifestOf(result.url);
  EXPECT_EQ(manifest["journal_status"], "unavailable");
  EXPECT_EQ(manifest["truncated"], true);
  EXPECT_EQ(manifest["cutoff"], 0);
  EXPECT_EQ(manifest["system_log_status"], "not_requested");
  EXPECT_EQ(manifest["files"].size(), 3u);
  EXPECT_FALSE(manifest.contains("actual_start"));
}

// status.pending is still 12 on the second export, so the manifest carries the pending count only
// while storage is reported unavailable.
TEST(DiagnosticExporter, PartialStorageCarriesThePendingCount) {
  ExporterFixture fixture;
  fixture.status.storageAvailable = false;
  fixture.status.pending = 12;
  auto manifest = manifestOf(fixture.exporter->export_(DiagnosticRange::day, false).url);
  EXPECT_EQ(manifest["journal_status"], "partial");
  EXPECT_EQ(manifest["pending_unflushed"], 12);
  fixture.status.storageAvailable = true;
  manifest = manifestOf(fixture.exporter->export_(DiagnosticRange::day, false).url);
  EXPECT_EQ(manifest["pending_unflushed"], 0);
  EXPECT_EQ(manifest["partial"], false);
}

TEST(DiagnosticExporter, RefusalsLeaveNoFile) {
  struct Case {
    const char* what;
    std::int64_t exportBytes;
    std::uint64_t monotonicStep;
    DiagnosticExportError::Case expected;
  };
  // A 600-byte limit is too small for any archive. In the second case 20'971'520 bytes (20 × 1024
  // × 1024) leaves room, but each clock reading jumps 31 s, so the budget is gone before
  // packaging.
  const std::vector<Case> cases = {
      {"archive above the byte limit", 600, 1'000'000, DiagnosticExportError::Case::tooLarge},
      {"time budget spent before packaging", 20'971'520, 31'000'000'000,
       DiagnosticExportError::Case::timedOut},
  };
  // Each case builds its own fixture, so one case's files or exporter state cannot leak into the
  // next.
  for (const auto& testCase : cases) {
    DiagnosticPolicyConfiguration configuration;
    configuration.exportBytes = testCase.exportBytes;
    ExporterFixture fixture(configuration);
    fixture.monotonicStep = testCase.monotonicStep;
    try {
      fixture.exporter->export_(DiagnosticRange::recent, false);
      ADD_FAILURE() << testCase.what;
    } catch (const DiagnosticExportError& error) {
      EXPECT_EQ(error.value(), testCase.expected) << testCase.what;
    }
    EXPECT_TRUE(fixture.files().empty()) << testCase.what;
    // The refusal left the exporter idle.
    fixture.monotonicStep = 1;
    fixture.make({});
    EXPECT_NO_THROW(fixture.exporter->export_(DiagnosticRange::recent, false)) << testCase.what;
  }
}

TEST(DiagnosticExporter, PackagingThatOutlastsTheBudgetKeepsRefusingUntilItEnds) {
  DiagnosticPolicyConfiguration configuration;
  // With a 200 ms budget and the gate shut, the first export gives up while its packaging stays
  // parked at the status read.
  configuration.exportTimeout = std::chrono::milliseconds(200);
  ExporterFixture fixture(configuration);
  fixture.gate = std::make_shared<Gate>();
  EXPECT_THROW(fixture.exporter->export_(DiagnosticRange::recent, false), DiagnosticExportError);
  // The abandoned packaging still occupies the exporter, so a new request is refused as busy
  // rather than queued.
  try {
    fixture.exporter->export_(DiagnosticRange::recent, false);
    ADD_FAILURE() << "not busy";
  } catch (const DiagnosticExportError& error) {
    EXPECT_EQ(error.value(), DiagnosticExportError::Case::busy);
  }
  fixture.gate->release();
  fixture.exporter->waitUntilIdle();
  EXPECT_TRUE(fixture.files().empty());  // the abandoned packaging stopped and removed its file
  // The gate stays open after release, so this export's packaging passes straight through.
  EXPECT_NO_THROW(fixture.exporter->export_(DiagnosticRange::recent, false));
}

TEST(DiagnosticExporter, SecondExportWhileTheFirstRunsIsBusy) {
  ExporterFixture fixture;
  fixture.gate = std::make_shared<Gate>();
  // The first export runs on another thread so its packaging reaches the gate. eventually() then
  // confirms that it is parked before the second request is made.
  auto first = std::async(std::launch::async, [&] {
    return fixture.exporter->export_(DiagnosticRange::recent, false);
  });
  ASSERT_TRUE(testing::eventually([&] { return fixture.gate->waiting > 0; }));
  try {
    fixture.exporter->export_(DiagnosticRange::recent, false);
    ADD_FAILURE() << "not busy";
  } catch (const DiagnosticExportError& error) {
    EXPECT_EQ(error.value(), DiagnosticExportError::Case::busy);
  }
  fixture.gate->release();
  EXPECT_TRUE(fs::exists(first.get().url));
}

// Sets access and modification time from the whole seconds plus the nanosecond remainder.
// AT_SYMLINK_NOFOLLOW dates a symlink itself, not its target.
void setDate(const fs::path& path, std::chrono::system_clock::time_point date) {
  auto since = date.time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds.count();
  times[0].tv_nsec = times[1].tv_nsec =
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

fs::path makeBundle(const fs::path& directory, std::chrono::system_clock::time_point date,
                    std::size_t size) {
  // bundleName gives a managed name, so retention treats the file as an export; the content is
  // size bytes of 'b'.
  auto path = directory / DiagnosticExporter::bundleName(UUID::random());
  testing::writeFile(path, std::string(size, 'b'));
  setDate(path, date);
  return path;
}

TEST(DiagnosticExporter, AgePassDeletesOnlyOldManagedExports) {
  DiagnosticPolicyConfiguration configuration;
  // Retention is in seconds here. Ages are measured against the fixture's wall clock kNow, which
  // is what the file dates are relative to.
  configuration.exportRetention = 3600;
  ExporterFixture fixture(configuration);
  fixture.exporter->prepareDirectory();
  const auto& directory = fixture.exporter->directory();
  const auto old = kNow - 2h;
  // Exactly 3600 s old is kept and 3601 s old is removed, so the limit itself still counts as
  // fresh.
  auto atLimit = makeBundle(directory, kNow - 3600s, 10);
  auto pastLimit = makeBundle(directory, kNow - 3601s, 10);
  // A non-managed name, a lower-case prefix and an empty identifier all fail the bundle-name
  // match, so they survive despite their age.
  std::vector<fs::path> unmanaged = {
      directory / "ORVANE-notes.orvanediag.zip",
      directory / ("orvane-" + UUID::random().description() + ".orvanediag.zip"),
      directory / "ORVANE-.orvanediag.zip",
  };
  for (const auto& path : unmanaged) {
    testing::writeFile(path, "x");
    setDate(path, old);
  }
  // A directory and a symlink can both carry a bundle name; the pass deletes neither, and the
  // link's target is left untouched.
  auto folderLikeABundle = directory / DiagnosticExporter::bundleName(UUID::random());
  fs::create_directory(folderLikeABundle);
  setDate(folderLikeABundle, old);
  auto outside = fixture.folder / "outside.zip";
  testing::writeFile(outside, "keep");
  auto link = directory / DiagnosticExporter::bundleName(UUID::random());
  fs::create_symlink(outside, link);
  setDate(link, old);

  fixture.exporter->removeStaleExports();
  EXPECT_TRUE(fs::exists(atLimit));
  EXPECT_FALSE(fs::exists(pastLimit));
  for (const auto& path : unmanaged) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(folderLikeABundle));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(outside), "keep");
}

TEST(DiagnosticExporter, SizePassDeletesTheOldestButNeverTheKeptBundle) {
  DiagnosticPolicyConfiguration configuration;
  // 4 × 8'000 = 32'000 bytes against 20'000. Removing the oldest gives 24'000, still over;
  // removing the second gives 16'000, so third and kept remain.
  configuration.exportBytes = 20'000;
  ExporterFixture fixture(configuration);
  fixture.exporter->prepareDirectory();
  const auto& directory = fixture.exporter->directory();
  auto first = makeBundle(directory, kNow - 30min, 8'000);
  auto second = makeBundle(directory, kNow - 20min, 8'000);
  auto third = makeBundle(directory, kNow - 10min, 8'000);
  auto kept = makeBundle(directory, kNow, 8'000);
  fixture.exporter->trimExports(kept);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::exists(third));
  EXPECT_TRUE(fs::exists(kept));

  // Now 30'000 + 8'000 + 8'000 = 46'000 bytes. The kept bundle is skipped even though it is the
  // oldest, so the others go oldest-first, and even that leaves huge alone above the limit.
  auto huge = makeBundle(directory, kNow - 40min,
                         30'000);  // oldest, and alone too large
  fixture.exporter->trimExports(huge);
  EXPECT_TRUE(fs::exists(huge));
  EXPECT_FALSE(fs::exists(third));
  EXPECT_FALSE(fs::exists(kept));
}

TEST(DiagnosticExporter, SaveCopiesOwnBundlesOnly) {
  ExporterFixture fixture;
  auto bundle = fixture.exporter->export_(DiagnosticRange::recent, false);
  TemporaryDirectory destination;
  auto fresh = destination / "fresh.zip";
  fixture.exporter->save(bundle, fresh);
  EXPECT_EQ(readFile(fresh), readFile(bundle.url));
  auto existing = destination / "existing.zip";
  testing::writeFile(existing, "old content");
  // Saving over an existing file replaces its content.
  fixture.exporter->save(bundle, existing);
  EXPECT_EQ(readFile(existing), readFile(bundle.url));
  for (const auto& entry : fs::directory_iterator(destination.path())) {
    // rfind with position 0 is a starts-with check: no ".orvane-save-" temporary may be left
    // beside the destination.
    EXPECT_EQ(entry.path().filename().string().rfind(".orvane-save-", 0), std::string::npos);
  }
  EXPECT_TRUE(fs::exists(bundle.url));  // saving keeps the temporary bundle

  // Not own: another folder, or a name that does not match the identifier.
  auto elsewhere = bundle;
  elsewhere.url = destination / bundle.url.filename();
  auto renamed = bundle;
  renamed.id = UUID::random();
  for (const auto& foreign : {elsewhere, renamed}) {
    try {
      fixture.exporter->save(foreign, destination / "x.zip");
      ADD_FAILURE() << "saved";
    } catch (const DiagnosticExportError& error) {
      EXPECT_EQ(error.value(), DiagnosticExportError::Case::storage);
    }
  }
  EXPECT_FALSE(fs::exists(destination / "x.zip"));
  auto lines = fixture.ring->entries();
  ASSERT_FALSE(lines.empty());
  // The rejection is logged to the ring at error level in the "diagnostics" category.
  EXPECT_EQ(lines.back().message, DiagnosticExporter::kSaveRejected);
  EXPECT_EQ(lines.back().level, SystemLogLevel::error);
  EXPECT_EQ(lines.back().category, "diagnostics");
}

TEST(DiagnosticExporter, DiscardDeletesLaterAndAFollowingSaveFails) {
  ExporterFixture fixture;
  auto bundle = fixture.exporter->export_(DiagnosticRange::recent, false);
  fixture.exporter->discard(bundle);
  // Discarding an already discarded bundle does not throw.
  fixture.exporter->discard(bundle);  // the second deletion fails quietly
  TemporaryDirectory destination;
  // The failed copy throws std::system_error, and its category and code end up in the last ring
  // entry.
  EXPECT_THROW(fixture.exporter->save(bundle, destination / "copy.zip"), std::system_error);
  EXPECT_FALSE(fs::exists(bundle.url));
  EXPECT_FALSE(fs::exists(destination / "copy.zip"));
  EXPECT_EQ(fixture.ring->entries().back().message, "另存诊断包失败：generic 2 <private>");
}

TEST(DiagnosticExporter, ALinkNamedLikeABundleIsRemovedNotFollowed) {
  ExporterFixture fixture;
  fixture.exporter->prepareDirectory();
  auto outside = fixture.folder / "precious.txt";
  testing::writeFile(outside, "precious");
  // A symlink under a bundle name points at a file outside the export directory.
  DiagnosticExport planted{UUID::random(), {}, 0, 0, false, 0};
  planted.url = fixture.exporter->directory() / DiagnosticExporter::bundleName(planted.id);
  fs::create_symlink(outside, planted.url);
  TemporaryDirectory destination;
  // Saving refuses to copy the link's target; discard then removes the link itself while the
  // target keeps its content.
  EXPECT_THROW(fixture.exporter->save(planted, destination / "copy.zip"), std::system_error);
  fixture.exporter->discard(planted);
  fixture.exporter->waitUntilIdle();
  EXPECT_FALSE(fs::is_symlink(planted.url));
  EXPECT_EQ(readFile(outside), "precious");
  // Through a linked folder the bundle is still recognised by its real place.
  auto linkedFolder = fixture.folder / "linked";
  fs::create_directory_symlink(fixture.exporter->directory(), linkedFolder);
  auto bundle = fixture.exporter->export_(DiagnosticRange::recent, false);
  auto throughLink = bundle;
  throughLink.url = linkedFolder / bundle.url.filename();
  // The bundle's directory is reached through a symlinked folder, yet it is still recognised as
  // the exporter's own.
  EXPECT_TRUE(fixture.exporter->isOwnBundle(throughLink));
}

}  // namespace
}  // namespace orvane
