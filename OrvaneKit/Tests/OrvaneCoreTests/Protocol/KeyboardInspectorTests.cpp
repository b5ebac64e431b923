/*
 * Checks the keyboard inspector's four reads (snapshot, battery, configuration and firmware
 * status) against fake channels. A fixture builds one inspector over a fake vendor-report provider
 * holding a wireless and a wired keyboard. It builds a second over a fake OTA provider holding one
 * update target, and both report to the same recording diagnostics. Each test scripts the fakes,
 * runs a read directly or through failureOf, then checks what was sent, which channels were
 * opened, how often each was closed, and which errors or diagnostic spans came out. Together they
 * pin down the order refusal, open, exchange, close, and that each tested failure after opening
 * still closes the channel once.
 */
#include "OrvaneCore/Protocol/KeyboardInspector.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../Support/FakeKeyboardChannel.hpp"
#include "../Support/FakeOTATarget.hpp"
#include "../Support/RecordingDiagnostics.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"
#include "VendorRequests.hpp"

namespace orvane::keyboard_inspector_tests {

using orvane::testing::FakeKeyboardChannel;
using orvane::testing::FakeKeyboardChannelProvider;
using orvane::testing::FakeOTAChannelProvider;
using orvane::testing::FakeOTATarget;
using orvane::testing::RecordingDiagnostics;
using namespace orvane::testing::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

const KeyboardID kTarok75{0x046A, 0x01E2, 0x01100000};  // wireless, Telink OTA
const KeyboardID kTarok98{0x046A, 0x01E6, 0x01200000};  // wireless, no OTA interface
const KeyboardID kWired{0x046A, 0x00B4, 0x01300000};    // wired
const KeyboardID kUnknown{0x046A, 0x9999, 0x01400000};

// Builds the minimal summary the reads are called with: the given ID and a fixed product name,
// everything else left at its default.
KeyboardSummary summary(KeyboardID id) {
  KeyboardSummary keyboard;
  keyboard.id = id;
  keyboard.product = "Keyboard";
  return keyboard;
}

// Looks the model up by vendor and product ID only, so the location part of the ID plays no role.
// A missing row throws logic_error, so a catalog change breaks the test setup at once rather than
// dereferencing null.
const KeyboardModel& modelOf(KeyboardID id) {
  const KeyboardModel* model = KeyboardModel::findRow(id.vendorID, id.productID);
  if (!model) throw std::logic_error("test keyboard not in the catalog");
  return *model;
}

// Runs `call` and gives what it threw: an OrvaneError, a cancellation, or
// nothing when it returned.
struct Failure {
  std::optional<OrvaneError> error;
  bool cancelled = false;
};

// The cancellation capture wraps the OrvaneError capture. An OrvaneError fills error, while a
// CancellationError escapes the inner capture and sets cancelled; a normal return leaves both
// empty.
Failure failureOf(const std::function<void()>& call) {
  Failure failure;
  failure.cancelled = orvane::testing::thrownError<CancellationError>([&] {
                        failure.error = orvane::testing::thrownError<OrvaneError>(call);
                      }).has_value();
  return failure;
}

// Members are initialized in declaration order, so each provider exists and has its fakes added
// before the inspector over it is built. Both inspectors share recorder's port, so events() sees
// spans from either.
class KeyboardInspectorTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeKeyboardChannelProvider> provider =
      std::make_shared<FakeKeyboardChannelProvider>();
  // Each fake channel is built with its model's vendor report ID, which the battery test then
  // expects as byte 0 of every request.
  std::shared_ptr<FakeKeyboardChannel> tarok = provider->add(
      kTarok75, std::make_shared<FakeKeyboardChannel>(modelOf(kTarok75).vendorReportID));
  std::shared_ptr<FakeKeyboardChannel> wired =
      provider->add(kWired, std::make_shared<FakeKeyboardChannel>(modelOf(kWired).vendorReportID));
  RecordingDiagnostics recorder;
  KeyboardInspector inspector{provider, recorder.port()};

  std::shared_ptr<FakeOTAChannelProvider> otaProvider = std::make_shared<FakeOTAChannelProvider>();
  std::shared_ptr<FakeOTATarget> otaTarget =
      otaProvider->add(kTarok75, 0xFFEF, std::make_shared<FakeOTATarget>(5, 64));
  KeyboardInspector otaInspector{otaProvider, recorder.port()};

  // Keeps the recorded events of one phase whose operation matches, in recording order, so tests
  // can count began and finished events per operation.
  std::vector<DiagnosticEvent> events(DiagnosticOperation operation, DiagnosticPhase phase) const {
    std::vector<DiagnosticEvent> result;
    for (const auto& event : recorder.events(phase)) {
      if (event.operation == operation) result.push_back(event);
    }
    return result;
  }
};

}  // namespace

TEST_F(KeyboardInspectorTest, SnapshotReadsDeviceInfoOnlyOfWirelessModels) {
  struct Case {
    KeyboardID keyboard;
    std::shared_ptr<FakeKeyboardChannel> channel;
    bool wireless;
  };
  // Both models run with active profile 2. Only the wireless one should put battery and status
  // reads in front of the configuration read, and each snapshot opens and closes its channel once.
  for (const auto& c : {Case{kTarok75, tarok, true}, Case{kWired, wired, false}}) {
    SCOPED_TRACE(modelOf(c.keyboard).name);
    c.channel->setActiveProfile(2);
    const VendorSnapshot snapshot = inspector.snapshot(summary(c.keyboard));
    EXPECT_EQ(snapshot.battery.has_value(), c.wireless);
    EXPECT_EQ(snapshot.status.has_value(), c.wireless);
    if (c.wireless) {
      // 87 is the fake channel's battery percent when setBattery is not called; the
      // disabled-diagnostics test relies on the same value.
      EXPECT_EQ(snapshot.battery->percent, 87);
    }
    EXPECT_EQ(snapshot.configuration.activeProfile, 2);
    ASSERT_EQ(snapshot.configuration.profiles.size(), 3u);
    EXPECT_EQ(snapshot.configuration.profiles[1], c.channel->profileBlock(1));
    // For the wireless model the expected list is battery, then status, then the configuration
    // sequence, so the order of the reads is part of the contract.
    const Commands expected =
        c.wireless ? concat({{kBattery, kStatus}, kReadConfiguration}) : kReadConfiguration;
    EXPECT_EQ(c.channel->sentCommands(), expected);
    EXPECT_EQ(c.channel->closeCount(), 1);
  }
  const auto vendorPage = modelOf(kTarok75).vendorUsagePage;
  const auto vendorReport = modelOf(kTarok75).vendorReportID;
  // Openings accumulate across the loop, and both use the 75's vendor usage page and report ID, so
  // the wired model is expected to share them.
  EXPECT_EQ(provider->openings(),
            (std::vector<FakeKeyboardChannelProvider::Opening>{
                {kTarok75, vendorPage, vendorReport}, {kWired, vendorPage, vendorReport}}));
}

TEST_F(KeyboardInspectorTest, BatterySendsOneRequestForSixBytesAtOffsetZero) {
  // The first byte of the battery block is the percent, here 64.
  tarok->setBattery({64, 1, 0, 0, 0, 0});
  const BatteryStatus battery = inspector.battery(summary(kTarok75));
  EXPECT_EQ(battery.percent, 64);
  const auto sent = tarok->sentReports();
  ASSERT_EQ(sent.size(), 1u);
  // Request layout: byte 0 the report ID, byte 3 the command, byte 4 the length 6, and bytes 5-6
  // the little-endian offset 0.
  EXPECT_EQ(sent[0][0], modelOf(kTarok75).vendorReportID);
  EXPECT_EQ(sent[0][3], kBattery);
  EXPECT_EQ(sent[0][4], 6);
  EXPECT_EQ(sent[0][5], 0);
  EXPECT_EQ(sent[0][6], 0);
  EXPECT_EQ(tarok->closeCount(), 1);
}

TEST_F(KeyboardInspectorTest, ConfigurationReadsTheActiveProfileAndEveryBlock) {
  tarok->setActiveProfile(1);
  const KeyboardConfiguration configuration = inspector.configuration(summary(kTarok75));
  EXPECT_EQ(configuration.activeProfile, 1);
  ASSERT_EQ(configuration.profiles.size(), 3u);
  for (int profile = 0; profile < 3; ++profile) {
    EXPECT_EQ(configuration.profiles[profile], tarok->profileBlock(profile));
  }
  // The active profile and all three blocks come from the one kReadConfiguration sequence, with
  // nothing sent besides it.
  EXPECT_EQ(tarok->sentCommands(), kReadConfiguration);
  EXPECT_EQ(tarok->closeCount(), 1);
}

TEST_F(KeyboardInspectorTest, FirmwareStatusReadsTheUpdateInterface) {
  // Without answerVersion the target gives no version reply; the firmware failure cases rely on
  // that for their timeout.
  otaTarget->answerVersion(DeviceFirmwareStatus{0x0117, 0x12345678});
  EXPECT_EQ(otaInspector.firmwareStatus(summary(kTarok75)),
            (DeviceFirmwareStatus{0x0117, 0x12345678}));
  EXPECT_EQ(otaProvider->openings,
            (std::vector<FakeOTAChannelProvider::Opening>{{kTarok75, 0xFFEF, 5}}));
  // A single report goes out, so firmware status only queries and never writes.
  ASSERT_EQ(otaTarget->sent.size(), 1u);
  EXPECT_EQ(otaTarget->sent[0][1], 0x01);  // the version query, nothing else
  EXPECT_EQ(otaTarget->closeCount, 1);
}

TEST_F(KeyboardInspectorTest, RefusalsBeforeAnyChannelIsOpened) {
  struct Case {
    const char* what;
    std::function<void(const KeyboardInspector&)> call;
    OrvaneError expected;
  };
  // Each refusal is decided from the catalog row: an unknown product ID, a battery read on a wired
  // model, and firmware status on a model without the OTA interface.
  const std::vector<Case> cases = {
      {"snapshot of an unknown model", [](auto& i) { i.snapshot(summary(kUnknown)); },
       OrvaneError::unsupportedModel()},
      {"battery of an unknown model", [](auto& i) { i.battery(summary(kUnknown)); },
       OrvaneError::unsupportedModel()},
      {"configuration of an unknown model", [](auto& i) { i.configuration(summary(kUnknown)); },
       OrvaneError::unsupportedModel()},
      {"firmware status of an unknown model", [](auto& i) { i.firmwareStatus(summary(kUnknown)); },
       OrvaneError::unsupportedModel()},
      {"battery of a wired model", [](auto& i) { i.battery(summary(kWired)); },
       OrvaneError::unsupportedSetting(modelOf(kWired).name + " 是有线键盘，没有电量")},
      {"firmware status of a model without OTA interface",
       [](auto& i) { i.firmwareStatus(summary(kTarok98)); },
       OrvaneError::unsupportedSetting(modelOf(kTarok98).name + " 的固件不走 Telink OTA 接口")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both inspectors must refuse alike whichever provider kind they hold, which shows the check
    // comes before any provider is asked.
    for (const KeyboardInspector* subject : {&inspector, &otaInspector}) {
      const Failure failure = failureOf([&] { c.call(*subject); });
      ASSERT_TRUE(failure.error.has_value());
      EXPECT_EQ(*failure.error, c.expected);
    }
    // No opening is recorded on either provider, so a refusal costs no device access.
    EXPECT_TRUE(provider->openings().empty());
    EXPECT_TRUE(otaProvider->openings.empty());
  }
}

TEST_F(KeyboardInspectorTest, FailuresAfterOpeningCloseTheChannel) {
  struct Case {
    const char* what;
    std::function<void(FakeKeyboardChannel&)> fault;
    std::function<void(const KeyboardInspector&)> call;
    std::optional<OrvaneError> expected;  // none: a malformedReply of the decoder
  };
  // Each case faults one step after the channel is open. A silenced command times out with its
  // command byte in the text, and a rejected read returns the fake's rejection status. An all-zero
  // 56-byte status block fails the decoder, and a failing receive passes its error through.
  const std::vector<Case> cases = {
      {"battery unanswered", [](auto& k) { k.silenceCommand(kBattery); },
       [](auto& i) { i.battery(summary(kTarok75)); }, OrvaneError::timeout("命令 0x1A 无回复")},
      {"status block unanswered", [](auto& k) { k.silenceCommand(kStatus); },
       [](auto& i) { i.snapshot(summary(kTarok75)); }, OrvaneError::timeout("命令 0x1D 无回复")},
      {"configuration rejected", [](auto& k) { k.rejectCommand(kRead); },
       [](auto& i) { i.configuration(summary(kTarok75)); },
       OrvaneError::deviceRejected(kRead, FakeKeyboardChannel::kRejected)},
      {"status block that does not decode", [](auto& k) { k.setStatus(Bytes(56, 0)); },
       [](auto& i) { i.snapshot(summary(kTarok75)); }, std::nullopt},
      {"receive fails", [](auto& k) { k.failReceives(OrvaneError::disconnected()); },
       [](auto& i) { i.configuration(summary(kTarok75)); }, OrvaneError::disconnected()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh channel replaces the previous one under the same ID before each case, so the fault
    // and the close count belong to this case alone.
    tarok = provider->add(kTarok75,
                          std::make_shared<FakeKeyboardChannel>(modelOf(kTarok75).vendorReportID));
    c.fault(*tarok);
    const Failure failure = failureOf([&] { c.call(inspector); });
    ASSERT_TRUE(failure.error.has_value());
    if (c.expected) {
      EXPECT_EQ(*failure.error, *c.expected);
    } else {
      // Only the error kind is pinned, not the decoder's message; what() is printed to help when
      // the kind differs.
      EXPECT_TRUE(failure.error->is<OrvaneError::MalformedReply>()) << failure.error->what();
    }
    EXPECT_EQ(tarok->closeCount(), 1);
  }
}

TEST_F(KeyboardInspectorTest, ProviderErrorsPassThroughUnchanged) {
  const std::vector<OrvaneError> errors = {
      OrvaneError::accessDenied(),
      OrvaneError::interfaceNotFound(0xFF60),
      OrvaneError::openFailed(-5),
      OrvaneError::deviceBusy(DeviceBusyReason::inUse),
  };
  // Each open failure is installed on both providers, then every read is tried, and the error must
  // arrive exactly as given, not wrapped or mapped.
  for (const auto& error : errors) {
    SCOPED_TRACE(error.what());
    provider->failOpen(error);
    otaProvider->failOpen(error);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { inspector.snapshot(summary(kTarok75)); },
             [&] { inspector.battery(summary(kTarok75)); },
             [&] { inspector.configuration(summary(kTarok75)); },
             [&] { otaInspector.firmwareStatus(summary(kTarok75)); },
         }) {
      const Failure failure = failureOf(call);
      ASSERT_TRUE(failure.error.has_value());
      EXPECT_EQ(*failure.error, error);
    }
  }
  // Nothing was opened, so nothing may be closed.
  EXPECT_EQ(tarok->closeCount(), 0);
  EXPECT_EQ(otaTarget->closeCount, 0);
}

TEST_F(KeyboardInspectorTest, FirmwareStatusFailuresCloseTheChannel) {
  struct Case {
    const char* what;
    int outputLength;
    std::function<void(FakeOTATarget&)> script;
    OrvaneError expected;
  };
  // A 63-byte output report is refused as reportTooShort against the 64 required, and an
  // unscripted target never answers the version query. failSendOfReport = 0 makes the first send
  // fail. Each case must still end with the target closed once.
  const std::vector<Case> cases = {
      {"reports too short", 63, [](auto&) {},
       OrvaneError::incompatibleFirmware({FirmwareIncompatibility::reportTooShort(63, 64)})},
      {"no version reply", 64, [](auto&) {},
       OrvaneError::timeout(FirmwareFlasher::kVersionTimeoutText)},
      {"query cannot be sent", 64, [](auto& t) { t.failSendOfReport = 0; },
       OrvaneError::ioFailed("send failed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new target replaces the fixture's one for this case, built with the case's output length.
    auto target =
        otaProvider->add(kTarok75, 0xFFEF, std::make_shared<FakeOTATarget>(5, c.outputLength));
    c.script(*target);
    const Failure failure = failureOf([&] { otaInspector.firmwareStatus(summary(kTarok75)); });
    ASSERT_TRUE(failure.error.has_value());
    EXPECT_EQ(*failure.error, c.expected);
    EXPECT_EQ(target->closeCount, 1);
  }
}

TEST_F(KeyboardInspectorTest, CancelledTaskStopsAndClosesTheChannel) {
  std::stop_source source;
  // The scope makes this token the current task's stop token for as long as the scope lives.
  TaskContext::StopScope scope(source.get_token());

  // Cancelled after the channel was opened: nothing is sent, the channel is closed.
  auto stopOnOpen = [&source](const auto&) { source.request_stop(); };
  // Wraps the fixture provider and requests stop right after a channel is opened, so the inspector
  // holds an open channel when it meets the cancellation.
  struct StoppingProvider final : ReportChannelProvider {
    std::shared_ptr<ReportChannelProvider> base;
    std::function<void()> afterOpen;
    std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t page,
                                                  std::uint8_t reportID,
                                                  std::stop_token stop) override {
      auto channel = base->openChannel(keyboard, page, reportID, stop);
      afterOpen();
      return channel;
    }
  };
  auto stopping = std::make_shared<StoppingProvider>();
  stopping->base = provider;
  // stopOnOpen ignores its argument; it is generic so the OTA provider's onOpen hook, which passes
  // one, can reuse it later.
  stopping->afterOpen = [&] { stopOnOpen(0); };
  // Diagnostics::disabled() keeps this inspector's spans out of the recorder.
  const KeyboardInspector cancelling(stopping, Diagnostics::disabled());
  EXPECT_TRUE(failureOf([&] { cancelling.battery(summary(kTarok75)); }).cancelled);
  // No report may go out once stop is requested, but the opened channel must still be closed.
  EXPECT_TRUE(tarok->sentReports().empty());
  EXPECT_EQ(tarok->closeCount(), 1);

  // Cancelled while the version reply is awaited.
  otaTarget->answerVersion(DeviceFirmwareStatus{1, 2});
  // A new stop_source is needed because a stop request cannot be undone. The new scope installs
  // its token over the earlier scopes, which stay alive until the test ends.
  source = std::stop_source();
  TaskContext::StopScope readingVersion(source.get_token());
  // The stop arrives while receiving, after the single version query has gone out.
  otaTarget->onReceive = [&] { source.request_stop(); };
  EXPECT_TRUE(failureOf([&] { otaInspector.firmwareStatus(summary(kTarok75)); }).cancelled);
  EXPECT_EQ(otaTarget->sent.size(), 1u);
  EXPECT_EQ(otaTarget->closeCount, 1);

  // Cancelled before the provider hands a channel out.
  source = std::stop_source();
  TaskContext::StopScope opening(source.get_token());
  // Stop is requested inside the OTA provider's open hook. closeCount staying at 1 from the
  // previous step means no further close is counted on the target.
  otaProvider->onOpen = stopOnOpen;
  EXPECT_TRUE(failureOf([&] { otaInspector.firmwareStatus(summary(kTarok75)); }).cancelled);
  EXPECT_EQ(otaTarget->closeCount, 1);

  // Cancelled while a reply is awaited.
  source = std::stop_source();
  TaskContext::StopScope awaitingReply(source.get_token());
  // The stop comes as the first request is sent; closeCount 2 counts the battery close from the
  // first step plus this one.
  tarok->setSendHook([&](const Bytes&) { source.request_stop(); });
  EXPECT_TRUE(failureOf([&] { inspector.configuration(summary(kTarok75)); }).cancelled);
  EXPECT_EQ(tarok->closeCount(), 2);
}

TEST_F(KeyboardInspectorTest, EachOperationRunsInItsSpan) {
  otaTarget->answerVersion(DeviceFirmwareStatus{1, 2});
  struct Case {
    DiagnosticOperation operation;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {DiagnosticOperation::snapshot, [&] { inspector.snapshot(summary(kTarok75)); }},
      {DiagnosticOperation::battery, [&] { inspector.battery(summary(kTarok75)); }},
      {DiagnosticOperation::configurationRead, [&] { inspector.configuration(summary(kTarok75)); }},
      {DiagnosticOperation::firmwareStatus,
       [&] { otaInspector.firmwareStatus(summary(kTarok75)); }},
  };
  // The origin set here must show on each operation's began event.
  TaskContext::OriginScope origin(DiagnosticOrigin::deviceInfo);
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.operation));
    // Each case starts from an empty recorder and inspectors rebuilt on its port, so only this
    // call's events are counted.
    RecordingDiagnostics fresh;
    recorder = fresh;
    inspector = KeyboardInspector(provider, recorder.port());
    otaInspector = KeyboardInspector(otaProvider, recorder.port());
    c.call();
    const auto began = events(c.operation, DiagnosticPhase::began);
    const auto finished = events(c.operation, DiagnosticPhase::finished);
    ASSERT_EQ(began.size(), 1u);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(began[0].context.origin, DiagnosticOrigin::deviceInfo);
    // Operations are root spans: no parent span, and empty metrics at begin.
    EXPECT_FALSE(began[0].context.parentSpanID.has_value());
    EXPECT_EQ(began[0].metrics, DiagnosticMetrics{});
    EXPECT_EQ(finished[0].outcome, DiagnosticOutcome::success);
    // The exchanges inside are children of the operation's span.
    if (c.operation != DiagnosticOperation::firmwareStatus) {
      const auto exchanges = events(DiagnosticOperation::vendorExchange, DiagnosticPhase::began);
      ASSERT_FALSE(exchanges.empty());
      for (const auto& exchange : exchanges) {
        EXPECT_EQ(exchange.context.parentSpanID, began[0].context.spanID);
      }
    }
  }
}

TEST_F(KeyboardInspectorTest, FailedOperationFailsItsSpan) {
  EXPECT_THROW(inspector.battery(summary(kWired)), OrvaneError);
  const auto finished = events(DiagnosticOperation::battery, DiagnosticPhase::finished);
  ASSERT_EQ(finished.size(), 1u);
  // The wired-battery refusal maps to the unsupportedSetting failure kind. With no OriginScope
  // set, the origin falls back to background.
  EXPECT_EQ(finished[0].failure, DiagnosticFailure::unsupportedSetting);
  EXPECT_EQ(finished[0].context.origin, DiagnosticOrigin::background);
}

TEST_F(KeyboardInspectorTest, DisabledDiagnosticsRunTheBodyWithoutSpans) {
  // With diagnostics off the reads still return their values, and no event of any kind is
  // recorded.
  recorder.setEnabled(false);
  EXPECT_EQ(inspector.battery(summary(kTarok75)).percent, 87);
  EXPECT_EQ(inspector.configuration(summary(kTarok75)).profiles.size(), 3u);
  EXPECT_TRUE(recorder.events().empty());
}

}  // namespace orvane::keyboard_inspector_tests
