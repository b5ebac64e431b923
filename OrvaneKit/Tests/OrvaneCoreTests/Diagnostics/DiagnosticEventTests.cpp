/*
 * Tests the diagnostic vocabulary: turning thrown errors into failure classes and outcomes, the
 * text and JSON forms of every enumeration, the high-frequency and important operation sets, event
 * importance, and JSON encoding of metrics and events. Classification goes through
 * `diagnosticFailure` on a caught exception, then `diagnosticOutcome` on the class. The tests also
 * check that every failure class is reachable and that parsing rejects unknown text.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEvent.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

namespace {

// One row: a thrower plus the failure class and outcome it should produce.
struct ClassificationCase {
  const char* name;
  std::function<void()> raise;
  DiagnosticFailure failure;
  DiagnosticOutcome outcome;
};

// Only exceptions derived from std::exception are caught here; anything else propagates out of the
// test.
DiagnosticFailure classify(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& error) {
    return diagnosticFailure(error);
  }
  // Reached when raise returned normally; the failure is recorded and unknown returned so the test
  // can go on.
  ADD_FAILURE() << "nothing was thrown";
  return DiagnosticFailure::unknown;
}

}  // namespace

TEST(DiagnosticFailure, ClassifiesEveryErrorAndImpliesItsOutcome) {
  using F = DiagnosticFailure;
  using O = DiagnosticOutcome;
  // Captures the error by value and returns a callable that throws it.
  auto device = [](OrvaneError error) { return [error] { throw error; }; };
  // Only device-not-found and disconnected imply the disconnected outcome, timeout implies
  // timeout, and cancellation implies cancelled; every other error is failed, and a foreign error
  // type becomes unknown.
  std::vector<ClassificationCase> cases{
      {"cancellation", [] { throw CancellationError{}; }, F::cancelled, O::cancelled},
      {"deviceNotFound", device(OrvaneError::deviceNotFound({0x046A, 1, 2})), F::deviceNotFound,
       O::disconnected},
      {"interfaceNotFound", device(OrvaneError::interfaceNotFound(0xFF1C)), F::interfaceNotFound,
       O::failed},
      {"openFailed", device(OrvaneError::openFailed(-13)), F::openFailed, O::failed},
      {"ioFailed", device(OrvaneError::ioFailed("x")), F::ioFailed, O::failed},
      {"timeout", device(OrvaneError::timeout("x")), F::timeout, O::timeout},
      {"malformedReply", device(OrvaneError::malformedReply("x")), F::malformedReply, O::failed},
      {"deviceRejected", device(OrvaneError::deviceRejected(0x11, 0xFF)), F::deviceRejected,
       O::failed},
      {"firmwareFormat", device(OrvaneError::firmwareFormat("x")), F::firmwareFormat, O::failed},
      {"checksumMismatch", device(OrvaneError::checksumMismatch("x")), F::checksumMismatch,
       O::failed},
      {"incompatibleFirmware", device(OrvaneError::incompatibleFirmware({})),
       F::incompatibleFirmware, O::failed},
      {"otaFailed", device(OrvaneError::otaFailed(3)), F::otaFailed, O::failed},
      {"network", device(OrvaneError::network("x")), F::network, O::failed},
      {"presetFormat", device(OrvaneError::presetFormat("x")), F::presetFormat, O::failed},
      {"unsupportedSetting", device(OrvaneError::unsupportedSetting("x")), F::unsupportedSetting,
       O::failed},
      {"writeNotApplied", device(OrvaneError::writeNotApplied("x")), F::writeNotApplied, O::failed},
      {"storage", device(OrvaneError::storage("x")), F::storage, O::failed},
      {"deviceBusy", device(OrvaneError::deviceBusy(DeviceBusyReason::inUse)), F::deviceBusy,
       O::failed},
      {"accessDenied", device(OrvaneError::accessDenied()), F::accessDenied, O::failed},
      {"disconnected", device(OrvaneError::disconnected()), F::disconnected, O::disconnected},
      {"unsupportedModel", device(OrvaneError::unsupportedModel()), F::unsupportedModel, O::failed},
      {"other error type", [] { throw std::runtime_error("boom"); }, F::unknown, O::failed},
  };
  // Collecting the classes produced shows each one appears; a new failure class without a row here
  // makes the count check fail.
  std::set<F> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failure = classify(c.raise);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(diagnosticOutcome(failure), c.outcome);
    seen.insert(failure);
  }
  // Every failure class is reachable from some error.
  EXPECT_EQ(seen.size(), kDiagnosticFailureCount);
}

TEST(DiagnosticFailure, DeviceErrorCaseNamesMatchFailureTexts) {
  // Each device-error case maps to the failure of the same name.
  std::vector<OrvaneError> errors{OrvaneError::deviceRejected(0, 0), OrvaneError::storage(""),
                                  OrvaneError::otaFailed(1), OrvaneError::accessDenied()};
  for (const auto& error : errors) EXPECT_EQ(toString(diagnosticFailure(error)), error.caseName());
}

TEST(DiagnosticEnumerations, TextFormsRoundTripAndRejectOthers) {
  // Fifty-two operations from launch to refresh; export_ carries an underscore since export is a
  // C++ keyword, but its text is plain "export".
  ASSERT_EQ(allDiagnosticOperations().size(), 52u);
  EXPECT_EQ(toString(allDiagnosticOperations().front()), "launch");
  EXPECT_EQ(toString(allDiagnosticOperations().back()), "refresh");
  EXPECT_EQ(toString(DiagnosticOperation::export_), "export");
  EXPECT_EQ(toString(DiagnosticOperation::firmwareMD5), "firmwareMD5");
  std::set<std::string_view> texts;
  for (auto operation : allDiagnosticOperations()) {
    texts.insert(toString(operation));
    EXPECT_EQ(parseDiagnosticOperation(toString(operation)), operation);
    Json json = operation;
    EXPECT_EQ(json.get<DiagnosticOperation>(), operation);
  }
  // Fifty-two distinct texts means no two operations share a name.
  EXPECT_EQ(texts.size(), 52u);
  // Walks each failure class by casting every index below the count to the enumeration.
  for (std::size_t i = 0; i < kDiagnosticFailureCount; ++i) {
    auto failure = static_cast<DiagnosticFailure>(i);
    EXPECT_EQ(parseDiagnosticFailure(toString(failure)), failure);
  }
  for (std::size_t i = 0; i < kDiagnosticOutcomeCount; ++i) {
    auto outcome = static_cast<DiagnosticOutcome>(i);
    EXPECT_EQ(parseDiagnosticOutcome(toString(outcome)), outcome);
  }
  EXPECT_EQ(toString(DiagnosticOutcome::deviceRebooted), "deviceRebooted");
  EXPECT_EQ(toString(DiagnosticFailure::unknown), "unknown");
  for (auto phase : kDiagnosticPhases) EXPECT_EQ(parseDiagnosticPhase(toString(phase)), phase);
  for (auto origin : kDiagnosticOrigins) EXPECT_EQ(parseDiagnosticOrigin(toString(origin)), origin);

  // Parsing is exact and case-sensitive, so "Launch" and the empty text are rejected.
  EXPECT_FALSE(parseDiagnosticOperation("Launch"));
  EXPECT_FALSE(parseDiagnosticOperation(""));
  EXPECT_FALSE(parseDiagnosticOutcome("succeeded"));
  EXPECT_FALSE(parseDiagnosticFailure("ota"));
  EXPECT_FALSE(parseDiagnosticPhase("begun"));
  EXPECT_FALSE(parseDiagnosticOrigin("menubar"));
  // JSON decoding of an unknown text or a non-text value throws rather than defaulting.
  EXPECT_THROW(Json("nope").get<DiagnosticOutcome>(), JsonDecodingError);
  EXPECT_THROW(Json(3).get<DiagnosticPhase>(), JsonDecodingError);
}

TEST(DiagnosticOperation, HighFrequencyAndImportantSets) {
  using O = DiagnosticOperation;
  std::set<O> highFrequency{O::channelResume, O::hidSchedule,    O::hidExecution, O::hidSend,
                            O::mailbox,       O::vendorExchange, O::otaACK,       O::otaProgress,
                            O::keyDecode,     O::keyDispatch,    O::keyPipeline,  O::keyStream};
  std::set<O> important{O::launch,    O::discovery,          O::permission,      O::modeChange,
                        O::export_,   O::configurationWrite, O::profileActivate, O::otaTransfer,
                        O::otaResult, O::reconnectionVerify};
  // Checks both directions: a listed operation must be in its set and any other must not.
  for (auto operation : allDiagnosticOperations()) {
    SCOPED_TRACE(std::string(toString(operation)));
    EXPECT_EQ(isHighFrequency(operation), highFrequency.count(operation) == 1);
    EXPECT_EQ(isImportant(operation), important.count(operation) == 1);
  }
}

TEST(DiagnosticEvent, ImportanceDependsOnFailureAndOperationOnly) {
  // A storage failure on presetIO, an operation that is not important in itself.
  DiagnosticEvent event{DiagnosticOperation::presetIO,
                        DiagnosticPhase::finished,
                        {},
                        DiagnosticOutcome::failed,
                        DiagnosticFailure::storage,
                        {},
                        0};
  EXPECT_TRUE(event.isImportant());
  event.failure.reset();
  // With no failure recorded, a failed outcome on a non-important operation leaves the event
  // unimportant.
  EXPECT_FALSE(event.isImportant());  // a failed outcome alone does not count
  event.operation = DiagnosticOperation::configurationWrite;
  event.outcome = DiagnosticOutcome::success;
  // An important operation makes the event important even on success.
  EXPECT_TRUE(event.isImportant());
}

TEST(DiagnosticMetrics, JsonHoldsOnlyPresentFields) {
  EXPECT_EQ(writeJson(Json(DiagnosticMetrics{})), "{}");
  EXPECT_TRUE(DiagnosticMetrics{}.isEmpty());
  EXPECT_EQ(writeJson(Json(DiagnosticMetrics{.durationNs = 12})), R"({"durationNs":12})");

  Json reportOnly = DiagnosticMetrics{.reportID = 5};
  // The reportID field is written under the key "reportId".
  EXPECT_EQ(writeJson(reportOnly), R"({"reportId":5})");
  EXPECT_EQ(reportOnly.get<DiagnosticMetrics>().reportID, 5);

  // Every field is set, including a zero and negative numbers, so "present" means set, not
  // non-zero.
  DiagnosticMetrics full{.durationNs = 1,
                         .count = 2,
                         .bytes = 3,
                         .dropped = 0,
                         .peak = 4,
                         .command = 0xE5,
                         .offset = 64,
                         .length = 56,
                         .usagePage = 0xFF1C,
                         .reportID = 4,
                         .profile = -1,
                         .statusCode = -22};
  full.sampleDivisor = 8;
  full.windowNs = 10;
  full.minNs = 1;
  full.maxNs = 9;
  full.sumNs = 20;
  full.buckets = std::vector<std::uint64_t>{1, 0, 3};
  Json json = full;
  // Eighteen keys: the twelve designated fields plus the six assigned after.
  EXPECT_EQ(json.size(), 18u);
  EXPECT_EQ(json.get<DiagnosticMetrics>(), full);
}

TEST(DiagnosticMetrics, DecodingChecksRanges) {
  // Out-of-range or wrongly typed values, and a non-object, all throw: 256 exceeds a byte and -1 a
  // non-negative count.
  EXPECT_THROW(parseJson(R"({"command":256})").get<DiagnosticMetrics>(), JsonDecodingError);
  EXPECT_THROW(parseJson(R"({"count":-1})").get<DiagnosticMetrics>(), JsonDecodingError);
  EXPECT_THROW(parseJson(R"({"buckets":[1,"x"]})").get<DiagnosticMetrics>(), JsonDecodingError);
  EXPECT_THROW(parseJson(R"([])").get<DiagnosticMetrics>(), JsonDecodingError);
  // Unknown keys are ignored.
  EXPECT_EQ(parseJson(R"({"other":1})").get<DiagnosticMetrics>(), DiagnosticMetrics{});
}

TEST(DiagnosticEvent, JsonRoundTripAndRequiredKeys) {
  DiagnosticEvent event{DiagnosticOperation::snapshot,
                        DiagnosticPhase::began,
                        TraceContext::make(std::nullopt, DiagnosticOrigin::menuBar),
                        std::nullopt,
                        std::nullopt,
                        DiagnosticMetrics{.count = 2},
                        1234};
  // Absent outcome and failure leave out their keys rather than writing null.
  Json json = event;
  EXPECT_FALSE(json.contains("outcome"));
  EXPECT_FALSE(json.contains("failure"));
  EXPECT_EQ(json["operation"], "snapshot");
  EXPECT_EQ(json["elapsedNs"], 1234);
  // Round trip through text, not only through the Json value.
  EXPECT_EQ(parseJson(writeJson(json)).get<DiagnosticEvent>(), event);

  event.phase = DiagnosticPhase::finished;
  event.outcome = DiagnosticOutcome::timeout;
  event.failure = DiagnosticFailure::timeout;
  json = event;
  EXPECT_EQ(json["outcome"], "timeout");
  EXPECT_EQ(json.get<DiagnosticEvent>(), event);

  // Each of these keys is required, even metrics, which may be empty; outcome and failure are
  // optional.
  for (const char* key : {"operation", "phase", "context", "metrics", "elapsedNs"}) {
    SCOPED_TRACE(key);
    Json missing = event;
    missing.erase(key);
    EXPECT_THROW(missing.get<DiagnosticEvent>(), JsonDecodingError);
  }
  Json unknown = event;
  // An unknown operation text makes the whole event fail to decode.
  unknown["operation"] = "teleport";
  EXPECT_THROW(unknown.get<DiagnosticEvent>(), JsonDecodingError);
}
