/*
 * Drives the diagnostics feature's export-then-save flow end to end against a real
 * DiagnosticsRuntime that writes into a temporary folder. The client's closures forward status,
 * export, save and discard to that runtime, and save always writes to one fixed destination path.
 * The test then checks four things: the saved file has the bundle's byte count, the exporter's own
 * copy is gone, no ".orvane-save-" file is left in the folder, and, if unzip can be run, that
 * unzip accepts the archive.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics/DiagnosticsFeatureTestStore.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"
#include "OrvaneAdapters/Diagnostics/ManualDiagnosticTimer.hpp"
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"
#include "OrvaneAdaptersTests/System/SystemTestSupport.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "Support/FailOnIssues.hpp"

// Passed to posix_spawnp so that unzip runs with this process's environment, including the PATH it
// is searched on.
extern char** environ;

namespace orvane::testing::diagnostics {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using DF = DiagnosticsFeature;
using S = DF::State;

// A system log sink that drops every write, so the runtime's logging produces no output during the
// test.
struct QuietLog : SystemLog {
  void write(std::string_view, SystemLogLevel, std::string_view) noexcept override {}
};

// `unzip -tqq <archive>`'s exit status; none when unzip is not installed.
std::optional<int> unzipTest(const fs::path& archive) {
  // The argument strings are named locals because posix_spawnp takes non-const char*; data() of a
  // non-const string gives a writable pointer that stays valid until the function returns.
  std::string program = "unzip";
  std::string quiet = "-tqq";
  std::string path = archive.string();
  std::vector<char*> arguments{program.data(), quiet.data(), path.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns an error number instead of setting errno, so ENOENT here means no "unzip"
  // was found on PATH.
  const int spawned = ::posix_spawnp(&child, "unzip", nullptr, nullptr, arguments.data(), environ);
  if (spawned == ENOENT) return std::nullopt;
  // Any other spawn failure fails the test and reports -1, which can never equal the expected exit
  // status 0.
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawnp: " << spawned;
    return -1;
  }
  int status = 0;
  // The empty body only retries waitpid when a signal interrupts it; any other failure leaves
  // status at 0.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that did not exit normally, for example one killed by a signal, is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DiagnosticsExportFlow, ASavedArchiveOfTheRealRuntimePassesUnzip) {
  FailOnIssues failOnIssues;
  TemporaryDirectory folder;
  // The runtime stores its files under folder/Diagnostics and takes its wall-clock time from a
  // lambda that always returns the same time point.
  DiagnosticsRuntime runtime(
      folder / "Diagnostics", DiagnosticEnvironment{"1.0", "1", "6.1.0", "x86_64", true},
      DiagnosticMode::standard, {},
      [] { return std::chrono::system_clock::time_point(1'700'000'000s); },
      DiagnosticsRuntime::Options{std::make_shared<QuietLog>(), nullptr, nullptr,
                                  std::make_shared<ManualDiagnosticTimer>()});
  auto port = runtime.diagnostics();
  // Two events are recorded before exporting, so the bundle has content; the later EXPECT_GT on
  // built->events depends on them.
  port.begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::keytest)
      ->end(DiagnosticOutcome::success);
  port.emit(DiagnosticOperation::keyPipeline, std::nullopt, DiagnosticOrigin::keytest, std::nullopt,
            DiagnosticMetrics{.durationNs = 1200});

  // The client as the composition root wires it, with a destination the user
  // chose in place of the save panel.
  const fs::path destination = folder / "ORVANE-诊断.orvanediag.zip";
  auto dependencies = std::make_shared<Dependencies>();
  dependencies->clock = std::make_shared<TestClock>();
  dependencies->uuid = UUIDGenerator::incrementing();
  // discard goes to the runtime's exporter; this is the route by which the exporter's own copy is
  // removed once the feature has saved it.
  dependencies->diagnosticsClient = DiagnosticsClient{
      .status = [&runtime] { return runtime.status(); },
      .setMode = [](DiagnosticMode) {},
      .exportBundle = [&runtime](DiagnosticRange range) { return runtime.export_(range, true); },
      .save =
          [&runtime, destination](const DiagnosticExport& bundle) {
            runtime.save(bundle, destination);
            return std::optional<fs::path>(destination);
          },
      .discard = [&runtime](const DiagnosticExport& bundle) { runtime.exporter->discard(bundle); },
  };

  // The 30-second timeout allows for the real runtime doing file work instead of answering from
  // memory.
  TestStore store(S{}, DF(dependencies), {.timeout = 30s});
  store.send(DF::RangeChanged{DiagnosticRange::currentRun},
             [](S& state) { state.range = DiagnosticRange::currentRun; });
  store.send(DF::ExportTapped{}, [](S& state) {
    state.phase = DF::Phase::exporting;
    state.requestID = UUID();
  });
  std::optional<DiagnosticExport> built;
  // The artifact's url, byte count and event count come from the runtime, so the expectation
  // copies them from the store's actual state and only states the phase change.
  store.receive<DF::ExportFinished>([&](S& state) {
    ASSERT_TRUE(store.state().artifact.has_value());
    built = store.state().artifact;
    state.phase = DF::Phase::ready;
    state.artifact = built;
  });
  // The status is taken from the actual state for the same reason: the runtime produced it.
  store.receive<DF::StatusLoaded>([&](S& state) { state.status = store.state().status; });
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE(fs::exists(built->url));
  EXPECT_GT(built->events, 0);

  store.send(DF::SaveTapped{}, [](S& state) {
    state.phase = DF::Phase::saving;
    // This is the second identifier from the incrementing generator, with last byte 1, because the
    // export drew the first.
    UUID::Bytes second{};
    second[15] = 1;
    state.requestID = UUID(second);
  });
  store.receive<DF::SaveFinished>([&](S& state) {
    state.phase = DF::Phase::saved;
    state.artifact.reset();
    state.savedTo = destination;
  });
  store.finish();
  // Waits for the exporter's background work, including the discard the feature requested, before
  // the file checks below.
  runtime.exporter->waitUntilIdle();

  // The copy stays where the user put it; the exporter's own is gone, and
  // no temporary file is left beside the copy.
  EXPECT_FALSE(fs::exists(built->url));
  ASSERT_TRUE(fs::is_regular_file(destination));
  // Matching sizes show that the whole bundle was copied to the destination.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(destination)), built->bytes);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    // rfind(prefix, 0) only matches at position 0, so this fails for any file name that starts
    // with ".orvane-save-".
    EXPECT_EQ(entry.path().filename().string().rfind(".orvane-save-", 0), std::string::npos)
        << entry.path();
  }
  const auto tested = unzipTest(destination);
  // A missing unzip skips instead of failing; every check above has already run.
  if (!tested) GTEST_SKIP() << "unzip is not installed";
  EXPECT_EQ(*tested, 0);
}

}  // namespace
}  // namespace orvane::testing::diagnostics
