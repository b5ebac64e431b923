/*
 * Tests how diagnostic exports describe themselves: the filtering done by safeDiagnosticText, and
 * how DiagnosticEnvironment cuts version text and derives the kernel version. It also checks the
 * JSON written for an environment and for a manifest. The manifest cases show field defaults,
 * snake_case keys and when the optional dates appear.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticManifest.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "OrvaneAdapters/Diagnostics/DiagnosticEnvironment.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(DiagnosticEnvironment, SafeTextKeepsOnlyTheAllowedCharacters) {
  // Only ASCII letters, digits, '.', '_' and '-' survive; spaces, punctuation and every non-ASCII
  // byte, including invalid UTF-8, are dropped, so "1.2.1 (5)" becomes "1.2.15".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},        {"1.2.1 (5)", "1.2.15"}, {"2.0-β", "2.0-"},
      {"  !!@@ ", ""}, {"a_b-C.9", "a_b-C.9"},  {"版本1\xff\x80x", "1x"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(safeDiagnosticText(input), expected) << input;
}

TEST(DiagnosticEnvironment, VersionsAreCutAfterFiltering) {
  std::string seventy(70, '7');
  // The leading space is filtered out first, then the 70 sevens are cut to 64; "1 (2)" filters to
  // "12".
  auto environment = DiagnosticEnvironment::current(" " + seventy, "1 (2)", true);
  EXPECT_EQ(environment.appVersion, std::string(64, '7'));
  EXPECT_EQ(environment.appBuild, "12");
  EXPECT_TRUE(environment.simulated);
#if defined(__x86_64__)
  EXPECT_EQ(environment.architecture, "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(environment.architecture, "arm64");
#endif
  // Whatever kernel runs the test: three decimal numbers.
  const auto& os = environment.osVersion;
  // The OS version is built from three dot-separated parts, so it always has two dots.
  EXPECT_EQ(std::count(os.begin(), os.end(), '.'), 2) << os;
}

TEST(DiagnosticEnvironment, KernelVersionTakesTheFirstThreeNumbers) {
  // Missing parts become 0, anything from the first non-digit in a part onward is ignored, and
  // text with no leading number gives 0.0.0. A part is read to nine digits at most; the last case
  // shows that the next part then falls back to 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"6.1.0-18-amd64", "6.1.0"},
      {"5.15.133.1-microsoft-standard-WSL2", "5.15.133"},
      {"14.5", "14.5.0"},
      {"6", "6.0.0"},
      {"6.8-rc1", "6.8.0"},
      {"", "0.0.0"},
      {"abc", "0.0.0"},
      {"6.1234567890123.4", "6.123456789.0"},
  };
  for (const auto& [release, expected] : cases) {
    EXPECT_EQ(DiagnosticEnvironment::kernelVersion(release), expected) << release;
  }
}

TEST(DiagnosticEnvironment, JsonRoundTrip) {
  DiagnosticEnvironment environment{"1.0", "7", "6.1.0", "x86_64", false};
  Json json = environment;
  // Keys are snake_case and sorted.
  EXPECT_EQ(writeJson(json),
            "{\"app_build\":\"7\",\"app_version\":\"1.0\",\"architecture\":\"x86_64\","
            "\"os_version\":\"6.1.0\",\"simulated\":false}");
  EXPECT_EQ(json.get<DiagnosticEnvironment>(), environment);
}

TEST(DiagnosticManifest, EmptyExportWritesNoDatesAndEmptyLists) {
  DiagnosticManifest manifest;
  manifest.exportID = *UUID::parse("0F8E1D52-7A3B-4C9E-9D21-5B6A7C8D9E0F");
  manifest.environment = {"1.0", "1", "6.1.0", "x86_64", false};
  manifest.requestedRange = DiagnosticRange::currentRun;
  manifest.generatedAt = std::chrono::system_clock::time_point{1'700'000'000s};
  manifest.journalLimitBytes = 33554432;
  manifest.temporaryExportLimitBytes = 20971520;
  manifest.detailSampleDivisor = 64;
  manifest.journalStatus = "available";
  manifest.systemLogStatus = "not_requested";
  // Unset dates are left out, and the other fields show their defaults, such as retention_days 7,
  // schema_version 1 and policy_version 1; runIDs is written under run_i_ds.
  EXPECT_EQ(
      writeJson(Json(manifest)),
      "{\"coverage_policy\":\"best_effort_with_persisted_eviction_marker\",\"cutoff\":0,"
      "\"detail_sample_divisor\":64,\"dropped\":0,\"dropped_count_scope\":\"current_run\","
      "\"environment\":{\"app_build\":\"1\",\"app_version\":\"1.0\",\"architecture\":\"x86_64\","
      "\"os_version\":\"6.1.0\",\"simulated\":false},\"events\":0,"
      "\"export_id\":\"0F8E1D52-7A3B-4C9E-9D21-5B6A7C8D9E0F\",\"files\":[],"
      "\"generated_at\":\"2023-11-14T22:13:20Z\",\"incomplete_spans\":0,"
      "\"journal_limit_bytes\":33554432,\"journal_status\":\"available\",\"partial\":false,"
      "\"pending_unflushed\":0,\"policy_version\":1,\"recovered_lines\":0,"
      "\"requested_range\":0,\"retention_days\":7,\"run_i_ds\":[],\"schema_version\":1,"
      "\"system_log_omitted\":0,\"system_log_status\":\"not_requested\","
      "\"temporary_export_limit_bytes\":20971520,\"truncated\":false}");
}

TEST(DiagnosticManifest, DatesFilesAndFractionalRetention) {
  DiagnosticManifest manifest;
  manifest.actualStart = std::chrono::system_clock::time_point{1'700'000'000s + 500ms};
  manifest.actualEnd = std::chrono::system_clock::time_point{1'700'000'100s};
  manifest.retentionDays = 0.5;
  manifest.runIDs = {*UUID::parse("00000000-0000-4000-8000-000000000001")};
  manifest.files = {{"events.ndjson", 0, std::string(64, 'e')}};
  Json json = manifest;
  // The 500 ms fraction is not written, so dates appear in whole seconds.
  EXPECT_EQ(json["actual_start"], "2023-11-14T22:13:20Z");
  EXPECT_EQ(json["actual_end"], "2023-11-14T22:15:00Z");
  // retention_days keeps its fraction.
  EXPECT_EQ(writeJson(json["retention_days"]), "0.5");
  EXPECT_EQ(writeJson(json["run_i_ds"]), "[\"00000000-0000-4000-8000-000000000001\"]");
  EXPECT_EQ(writeJson(json["files"]), "[{\"bytes\":0,\"name\":\"events.ndjson\",\"sha256\":\"" +
                                          std::string(64, 'e') + "\"}]");
}

}  // namespace
}  // namespace orvane
