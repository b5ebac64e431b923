/*
 * Tests DiagnosticsRuntime end to end on a temporary folder, with a wall clock fixed at wallNow, a
 * log that drops everything and a ManualDiagnosticTimer. Events go in through the diagnostics()
 * port and are pending until flush() writes them to the Diagnostics folder, whose existence shows
 * storage was touched. export_ writes a bundle into Diagnostics/Exports, and status() reports the
 * mode, its expiry and the pending and recorded counts.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"

#include <gtest/gtest.h>

#include "ExportTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/ManualDiagnosticTimer.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Drops every message handed to it.
struct NullLog : SystemLog {
  void write(std::string_view, SystemLogLevel, std::string_view) noexcept override {}
};

struct RuntimeFixture {
  // runtime is declared after folder and wallNow, so both exist before its constructor uses them.
  // The lambda captures this and reads wallNow on every call.
  explicit RuntimeFixture(DiagnosticMode mode)
      : runtime(
            folder / "Diagnostics", DiagnosticEnvironment{"1.0", "1", "6.1.0", "x86_64", true},
            mode, {}, [this] { return wallNow; },
            DiagnosticsRuntime::Options{std::make_shared<NullLog>(), nullptr, nullptr,
                                        std::make_shared<ManualDiagnosticTimer>()}) {}
  TemporaryDirectory folder;
  std::chrono::system_clock::time_point wallNow{1'700'000'000s};
  DiagnosticsRuntime runtime;
};

TEST(DiagnosticsRuntime, OffStillExportsWhatTheJournalHolds) {
  RuntimeFixture fixture(DiagnosticMode::off);
  EXPECT_FALSE(fixture.runtime.diagnostics().isEnabled());
  EXPECT_EQ(fixture.runtime.status().mode, DiagnosticMode::off);
  // Building the runtime does not create the Diagnostics folder; export_ below creates it.
  EXPECT_FALSE(fs::exists(fixture.folder / "Diagnostics"));  // nothing touched yet
  auto bundle = fixture.runtime.export_(DiagnosticRange::currentRun, true);
  EXPECT_TRUE(fs::exists(bundle.url));
  // The bundle lands in Diagnostics/Exports even in off mode, with no events in it.
  EXPECT_EQ(bundle.url.parent_path(), fixture.folder / "Diagnostics" / "Exports");
  EXPECT_EQ(bundle.events, 0);
}

TEST(DiagnosticsRuntime, TemporaryModeShowsItsExpiry) {
  RuntimeFixture fixture(DiagnosticMode::detailed);
  auto status = fixture.runtime.status();
  EXPECT_EQ(status.mode, DiagnosticMode::detailed);
  // The detailed lifetime of 900 s shows up as wallNow + 15 min.
  EXPECT_EQ(status.expiresAt, fixture.wallNow + 15min);
}

TEST(DiagnosticsRuntime, ExportCarriesOpenAggregatesAndTheSystemLog) {
  RuntimeFixture fixture(DiagnosticMode::standard);
  auto port = fixture.runtime.diagnostics();
  port.begin(DiagnosticOperation::hidSend, std::nullopt, DiagnosticOrigin::app)
      ->end(DiagnosticOutcome::success);
  port.begin(DiagnosticOperation::configurationWrite, std::nullopt, DiagnosticOrigin::menuBar)
      ->end(DiagnosticOutcome::success);
  // Both ended events are still pending, none written yet.
  EXPECT_EQ(fixture.runtime.status().pending, 2);
  auto bundle = fixture.runtime.export_(DiagnosticRange::currentRun, true);
  // The export writes pending events before reading, so it counts events that were never flushed.
  EXPECT_EQ(bundle.events, 3);  // began, finished and the hidSend summary
  EXPECT_FALSE(bundle.partial);
  auto entries = testing::storedZipEntries(bundle.url);
  EXPECT_NE(entries.at("events.ndjson").find("\"operation\":\"hidSend\""), std::string::npos);
  auto systemLog = entries.at("system-log.ndjson");
  EXPECT_EQ(std::count(systemLog.begin(), systemLog.end(), '\n'), 3);
  auto metrics = parseJson(entries.at("metrics.json"));
  // metrics.json has one row for each of the two operations used.
  EXPECT_EQ(metrics["rows"].size(), 2u);
}

TEST(DiagnosticsRuntime, FlushWritesWhatIsPending) {
  RuntimeFixture fixture(DiagnosticMode::standard);
  // A flush with nothing pending must do no harm.
  fixture.runtime.flush();  // nothing pending
  fixture.runtime.diagnostics().emit(DiagnosticOperation::refresh, std::nullopt,
                                     DiagnosticOrigin::app);
  fixture.runtime.flush();
  auto status = fixture.runtime.status();
  EXPECT_EQ(status.pending, 0);
  // The emitted event has been written, so pending is back to 0 and recorded is 1.
  EXPECT_EQ(status.recorded, 1u);
  EXPECT_TRUE(status.storageAvailable);
  EXPECT_TRUE(fs::exists(fixture.folder / "Diagnostics"));
}

}  // namespace
}  // namespace orvane
