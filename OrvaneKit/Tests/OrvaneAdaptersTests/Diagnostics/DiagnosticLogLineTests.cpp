/*
 * Checks how diagnostic operations map to system-log categories, signpost names and levels. It
 * also checks the key=value text line that formatDiagnosticLogLine writes, and
 * parseDiagnosticLogLine, which reads such a line back only when it belongs to the given run and
 * sequence cutoff. The event helper builds a finished event with fixed trace and span identifiers,
 * so only operation, outcome, failure and metrics vary. The last test covers the JSON form of
 * SafeSystemLog, including its round trip.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

using testing::kOtherRun;
using testing::kRun;
const auto kTrace = *UUID::parse("11111111-2222-4333-8444-555555555555");
const auto kSpan = *UUID::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
// Wall time handed to the parser; the text line carries none, so the parsed record takes this
// value.
const std::chrono::system_clock::time_point kDate{1'700'000'000s};

DiagnosticEvent event(DiagnosticOperation operation, std::optional<DiagnosticOutcome> outcome,
                      std::optional<DiagnosticFailure> failure, DiagnosticMetrics metrics = {}) {
  DiagnosticEvent result;
  result.operation = operation;
  result.phase = DiagnosticPhase::finished;
  result.context.traceID = kTrace;
  result.context.spanID = kSpan;
  result.outcome = outcome;
  result.failure = failure;
  result.metrics = metrics;
  return result;
}

TEST(DiagnosticLogLine, CategoriesCoverEveryOperationInTenNames) {
  std::set<std::string_view> seen;
  // Several operations share a category, for example customFirmwareIO maps to storage, so ten
  // distinct names cover all of them.
  for (auto operation : allDiagnosticOperations()) seen.insert(diagnosticLogCategory(operation));
  EXPECT_EQ(seen.size(), 10u);
  const std::array<std::string_view, 10> expected = {
      "app",           "discovery", "diagnostics", "channel", "hid",
      "configuration", "firmware",  "network",     "storage", "keytest"};
  EXPECT_EQ(diagnosticLogCategories(), expected);
  EXPECT_EQ(diagnosticLogCategory(DiagnosticOperation::customFirmwareBuild), "firmware");
  EXPECT_EQ(diagnosticLogCategory(DiagnosticOperation::customFirmwareIO), "storage");
  EXPECT_EQ(diagnosticLogCategory(DiagnosticOperation::battery), "configuration");
}

TEST(DiagnosticLogLine, SignpostNames) {
  const std::vector<std::pair<DiagnosticOperation, std::string_view>> cases = {
      {DiagnosticOperation::discovery, "Discovery"},
      {DiagnosticOperation::configurationReadBack, "ConfigurationReadBack"},
      {DiagnosticOperation::firmwareMD5, "FirmwareMD5"},
      {DiagnosticOperation::launch, "LaunchReady"},
      {DiagnosticOperation::export_, "DiagnosticExport"},
      {DiagnosticOperation::otaACK, "OTAACK"},
      {DiagnosticOperation::keyStream, "KeyStreamSummary"},
      {DiagnosticOperation::mailbox, "MailboxSummary"},
  };
  for (const auto& [operation, name] : cases) {
    EXPECT_EQ(diagnosticSignpostName(operation), name) << toString(operation);
  }
}

TEST(DiagnosticLogLine, LevelsFollowFailureAndImportance) {
  // A failure gives error; among successes, configurationWrite logs at standard while hidSend logs
  // at debug.
  EXPECT_EQ(diagnosticLogLevel(event(DiagnosticOperation::hidSend, DiagnosticOutcome::failed,
                                     DiagnosticFailure::timeout)),
            SystemLogLevel::error);
  EXPECT_EQ(diagnosticLogLevel(event(DiagnosticOperation::configurationWrite,
                                     DiagnosticOutcome::success, std::nullopt)),
            SystemLogLevel::standard);
  EXPECT_EQ(diagnosticLogLevel(
                event(DiagnosticOperation::hidSend, DiagnosticOutcome::success, std::nullopt)),
            SystemLogLevel::debug);
}

TEST(DiagnosticLogLine, FormatsBothForms) {
  // With no outcome the line shows outcome=none and no failure key; duration_ns comes from the
  // metrics and is 0 by default, and the record id is copied as given.
  EXPECT_EQ(formatDiagnosticLogLine(
                kRun.description() + ":1",
                event(DiagnosticOperation::configurationWrite, std::nullopt, std::nullopt)),
            "record=6F9619FF-8B86-D011-B42D-00C04FC964FF:1 op=configurationWrite phase=finished "
            "trace=11111111-2222-4333-8444-555555555555 "
            "span=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE outcome=none duration_ns=0");
  EXPECT_EQ(formatDiagnosticLogLine(
                "R:9", event(DiagnosticOperation::vendorExchange, DiagnosticOutcome::failed,
                             DiagnosticFailure::malformedReply, {.durationNs = 1234})),
            "record=R:9 op=vendorExchange phase=finished "
            "trace=11111111-2222-4333-8444-555555555555 "
            "span=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE outcome=failed failure=malformedReply "
            "duration_ns=1234");
}

TEST(DiagnosticLogLine, ParsesWhatItFormats) {
  auto original = event(DiagnosticOperation::otaTransfer, DiagnosticOutcome::timeout,
                        DiagnosticFailure::timeout, {.durationNs = 987654321});
  auto line = formatDiagnosticLogLine(kRun.description() + ":42", original);
  // Sequence 42 sits exactly at cutoff 42, so the line is accepted.
  auto parsed = parseDiagnosticLogLine(line, kDate, kRun, 42);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->recordID, kRun.description() + ":42");
  EXPECT_EQ(parsed->operation, DiagnosticOperation::otaTransfer);
  EXPECT_EQ(parsed->phase, DiagnosticPhase::finished);
  EXPECT_EQ(parsed->traceID, kTrace);
  EXPECT_EQ(parsed->spanID, kSpan);
  EXPECT_EQ(parsed->outcome, DiagnosticOutcome::timeout);
  EXPECT_EQ(parsed->failure, DiagnosticFailure::timeout);
  EXPECT_EQ(parsed->durationNs, 987654321u);
  EXPECT_EQ(parsed->wallTimeUTC, kDate);
}

TEST(DiagnosticLogLine, RefusesWhatIsNotARecordLineOfThisRun) {
  const std::string run = kRun.description();
  const std::string rest =
      " trace=11111111-2222-4333-8444-555555555555 span=AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
  auto line = [&](std::string record, std::string op, std::string outcome, std::string extra = "") {
    return "record=" + record + " op=" + op + " phase=began" + rest + " outcome=" + outcome +
           extra + " duration_ns=5";
  };
  struct Case {
    const char* what;
    std::string message;
    bool parses;
    // Cutoff used by every case that does not set its own.
    std::uint64_t cutoff = 10;
  };
  // Keys may come in any order with extra spaces, and the run matches case-insensitively. Empty
  // pieces around colons are skipped, but three real pieces fail. The sequence must not exceed the
  // cutoff, so cutoff 0 accepts nothing. All seven keys must be present, each once, and only those
  // seven, with known values. The duration must fit uint64, and 18446744073709551616 is 2^64.
  const std::vector<Case> cases = {
      {"plain line", line(run + ":3", "discovery", "none"), true},
      {"keys in another order and extra spaces",
       "  duration_ns=5 outcome=none   op=discovery phase=began" + rest + " record=" + run + ":3 ",
       true},
      {"lower-case run", line("6f9619ff-8b86-d011-b42d-00c04fc964ff:3", "discovery", "none"), true},
      {"empty pieces around the colon", line("::" + run + "::3:", "discovery", "none"), true},
      {"sequence at the cutoff", line(run + ":10", "discovery", "none"), true},
      {"sequence above the cutoff", line(run + ":11", "discovery", "none"), false},
      {"cutoff 0 keeps nothing", line(run + ":1", "discovery", "none"), false, 0},
      {"another run", line(kOtherRun.description() + ":3", "discovery", "none"), false},
      {"three record pieces", line(run + ":3:4", "discovery", "none"), false},
      {"unknown operation", line(run + ":3", "teleport", "none"), false},
      {"empty outcome", line(run + ":3", "discovery", ""), false},
      {"unknown outcome", line(run + ":3", "discovery", "great"), false},
      {"unknown failure", line(run + ":3", "discovery", "failed", " failure=boom"), false},
      {"eighth key", line(run + ":3", "discovery", "none", " color=red"), false},
      {"key twice", line(run + ":3", "discovery", "none", " op=discovery"), false},
      {"piece without =", line(run + ":3", "discovery", "none", " loose"), false},
      {"missing key", "record=" + run + ":3 op=discovery phase=began" + rest + " outcome=none",
       false},
      {"negative duration",
       "record=" + run + ":3 op=discovery phase=began" + rest + " outcome=none duration_ns=-5",
       false},
      {"duration too large",
       "record=" + run + ":3 op=discovery phase=began" + rest +
           " outcome=none duration_ns=18446744073709551616",
       false},
      {"not a line at all", "光标已移动", false},
  };
  for (const auto& testCase : cases) {
    auto parsed = parseDiagnosticLogLine(testCase.message, kDate, kRun, testCase.cutoff);
    EXPECT_EQ(parsed.has_value(), testCase.parses) << testCase.what;
  }
}

TEST(DiagnosticLogLine, LengthLimitIsCheckedFirst) {
  auto line = formatDiagnosticLogLine(
      kRun.description() + ":1", event(DiagnosticOperation::launch, std::nullopt, std::nullopt));
  // Padding to 2047 bytes is accepted and one more byte refuses the line, so the limit is 2047
  // bytes with trailing spaces included.
  std::string padded = line + std::string(2047 - line.size(), ' ');
  EXPECT_TRUE(parseDiagnosticLogLine(padded, kDate, kRun, 1));
  EXPECT_FALSE(parseDiagnosticLogLine(padded + " ", kDate, kRun, 1));
}

TEST(SafeSystemLog, LineMembersAreSnakeCaseAndOptionalOnesOnlyWhenSet) {
  SafeSystemLog log{"R:1",
                    DiagnosticOperation::hidSend,
                    DiagnosticPhase::summary,
                    kTrace,
                    kSpan,
                    std::nullopt,
                    std::nullopt,
                    7,
                    kDate};
  // Keys are snake_case in sorted order, and outcome and failure are absent while unset.
  EXPECT_EQ(writeJson(Json(log)),
            "{\"duration_ns\":7,\"operation\":\"hidSend\",\"phase\":\"summary\",\"record_id\":"
            "\"R:1\",\"span_id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\",\"trace_id\":"
            "\"11111111-2222-4333-8444-555555555555\",\"wall_time_utc\":\"2023-11-14T22:13:20Z\"}");
  log.outcome = DiagnosticOutcome::failed;
  log.failure = DiagnosticFailure::ioFailed;
  Json json = log;
  EXPECT_EQ(json["outcome"], "failed");
  EXPECT_EQ(json["failure"], "ioFailed");
  // Decoding the JSON yields an equal value.
  EXPECT_EQ(json.get<SafeSystemLog>(), log);
}

}  // namespace
}  // namespace orvane
