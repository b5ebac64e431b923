/*
 * Tests FirmwareFlasher, which checks an updater image and discards stale input before sending
 * anything. It then sends a start command, followed by data reports that each wait for an
 * acknowledgement, and an end command, and finally waits for a result. Along the way it reports
 * progress events and diagnostic spans, and it can also query the device's version. FakeOTATarget
 * plays the device: answers[n] scripts the replies to the nth sent report, with an empty list
 * meaning silence. It records sent reports, the assembled image, each receive time-out, discards
 * and protocol errors. The flash helper folds every run into a Run record so table-driven cases
 * can compare outcomes, errors and cancellation the same way.
 */
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "Support/FakeOTATarget.hpp"
#include "Support/RecordingDiagnostics.hpp"

namespace orvane::firmware_flasher_tests {

using namespace std::chrono_literals;
using orvane::testing::RecordingDiagnostics;

namespace {

using Bytes = std::vector<std::uint8_t>;
using orvane::testing::Disconnect;
using orvane::testing::ota::ack;
using orvane::testing::ota::result;
using orvane::testing::ota::updaterImage;
using OTATargetChannel = orvane::testing::FakeOTATarget;
using Answer = orvane::testing::OTAAnswer;

// WaitsPassTheTimeLeftToTheChannel expects start, acknowledgement and result waits of at most 15s,
// 5s and 30s, so changing these values breaks it.
const FirmwareFlasher::Timeouts kTimeouts{2s, 15s, 5s, 30s};

// Progress events are collected even when the run ends in an error or a cancellation.
struct Run {
  std::optional<FlashOutcome> outcome;
  std::optional<OrvaneError> error;
  bool cancelled = false;
  std::vector<FlashProgress> progress;
};

// The flasher is built inside the try, so a constructor refusal lands in error like any flash
// failure. Exceptions of other types escape and fail the test.
Run flash(const std::shared_ptr<OTATargetChannel>& channel, const UpdaterImage& image,
          std::stop_token stop = {}, FirmwareFlasher::Timeouts timeouts = kTimeouts,
          Diagnostics diagnostics = Diagnostics::disabled()) {
  Run run;
  try {
    FirmwareFlasher flasher(channel, image.reportID, timeouts, diagnostics);
    run.outcome = flasher.flash(
        image, [&](const FlashProgress& event) { run.progress.push_back(event); }, stop);
  } catch (const OrvaneError& error) {
    run.error = error;
  } catch (const CancellationError&) {
    run.cancelled = true;
  }
  return run;
}

// Used in failure messages to show how a run actually ended.
std::string describe(const Run& run) {
  if (run.outcome) return std::string(toString(*run.outcome));
  if (run.error) return run.error->what();
  return run.cancelled ? "cancelled" : "nothing";
}

}  // namespace

TEST(FirmwareFlasher, FlashesAnImageEndToEnd) {
  struct Case {
    std::uint8_t reportID;
    int outputLength;
    std::size_t imageLength;
  };
  // The cases include the shortest accepted reports (24 bytes for report ID 7, 64 bytes for report
  // ID 5, per RefusesReportsTooShortForTheProtocol), one report a byte longer, and images from
  // tiny to large.
  const std::vector<Case> cases = {
      {5, 64, 100}, {5, 65, 33 + 28}, {7, 24, 4096}, {5, 64, 16000}, {7, 32, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "report ID " << int{c.reportID} << ", " << c.imageLength << " bytes");
    auto channel = std::make_shared<OTATargetChannel>(c.reportID, c.outputLength);
    channel->queue(ack(c.reportID));  // stale input, dropped before the start
    const auto image = updaterImage(c.imageLength, c.reportID);
    auto run = flash(channel, image);
    ASSERT_EQ(run.outcome, FlashOutcome::confirmed) << describe(run);
    // gtest evaluates the streamed message only when the check fails, so front() is only reached
    // when the list is non-empty.
    EXPECT_TRUE(channel->protocolErrors.empty()) << channel->protocolErrors.front();
    EXPECT_TRUE(channel->ended);
    ASSERT_GE(channel->image.size(), c.imageLength);
    EXPECT_EQ(Bytes(channel->image.begin(), channel->image.begin() + c.imageLength),
              image.firmware);
    // The transferred image may be padded with 0xFF, but by fewer than 16 bytes.
    EXPECT_LT(channel->image.size() - c.imageLength, 16u);
    for (std::size_t i = c.imageLength; i < channel->image.size(); ++i)
      EXPECT_EQ(channel->image[i], 0xFF);

    // started, transferred with a strictly rising percent ending at 100, verifying.
    const int total = static_cast<int>(channel->sent.size());
    ASSERT_GE(run.progress.size(), 3u);
    EXPECT_EQ(run.progress.front(), FlashProgress::started(total));
    EXPECT_EQ(run.progress.back(), FlashProgress::verifying());
    int lastPercent = -1;
    // Starting at 1 reflects that report 1 is the start command, so the first data report is
    // number 2 or later.
    int lastReport = 1;
    for (std::size_t i = 1; i + 1 < run.progress.size(); ++i) {
      auto* step = std::get_if<FlashProgress::Transferred>(&run.progress[i].value);
      ASSERT_NE(step, nullptr);
      EXPECT_GT(step->percent, lastPercent);
      EXPECT_GT(step->reports, lastReport);
      EXPECT_EQ(step->totalReports, total);
      lastPercent = step->percent;
      lastReport = step->reports;
    }
    EXPECT_EQ(lastPercent, 100);
    // The bound 103 is one started event, at most 101 distinct percents (0 to 100), and one
    // verifying event. A 16000-byte image sends far more reports than that, so an event must only
    // be emitted when the percent rises.
    EXPECT_LE(run.progress.size(), 103u);
  }
}

TEST(FirmwareFlasher, ReportsProgressOfAHundredByteImage) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  auto run = flash(channel, updaterImage(100));
  ASSERT_EQ(run.outcome, FlashOutcome::confirmed) << describe(run);
  // Five reports are sent: the start, three data reports, and the end command. The percent rises
  // 48, 96, 100, and the end command adds no transferred event.
  const std::vector<FlashProgress> expected = {
      FlashProgress::started(5),
      FlashProgress::transferred(2, 5, 48),
      FlashProgress::transferred(3, 5, 96),
      FlashProgress::transferred(4, 5, 100),
      FlashProgress::verifying(),
  };
  EXPECT_EQ(run.progress, expected);
  EXPECT_EQ(channel->sent.size(), 5u);
}

TEST(FirmwareFlasher, EachStepEndsWithItsOutcomeOrError) {
  // A 100-byte image with report ID 5: start (1), data reports 2-4, end (5).
  struct Case {
    const char* what;
    std::function<void(OTATargetChannel&)> script;
    std::variant<FlashOutcome, OrvaneError> expected;
    std::size_t reportsSent;  // reports the target received, start included
  };
  const std::uint8_t id = 5;
  // reportsSent shows where a run stopped. A success answer to report 3 ends the flash there. A
  // failed send of report 4 leaves 3 sent, and a failed discard leaves 0, because the discard
  // comes before the start command.
  const std::vector<Case> cases = {
      {"start unanswered", [](auto& c) { c.answers[1] = {}; },
       OrvaneError::timeout(FirmwareFlasher::kStartTimeoutText), 1},
      {"start answered by success", [&](auto& c) { c.answers[1] = {result(id, 0)}; },
       FlashOutcome::confirmed, 1},
      {"start answered by failure", [&](auto& c) { c.answers[1] = {result(id, 9)}; },
       OrvaneError::otaFailed(9), 1},
      {"start answered only in foreign or empty reports",
       [&](auto& c) {
         // An acknowledgement with report ID 6 is foreign to ID 5, and an empty report carries
         // nothing. Both are skipped, so the start wait still runs out.
         c.answers[1] = {ack(6), Bytes{}};
       },
       OrvaneError::timeout(FirmwareFlasher::kStartTimeoutText), 1},
      {"no input report IDs", [](auto& c) { c.setInputReportIDs({}); },
       OrvaneError::timeout(FirmwareFlasher::kStartTimeoutText), 1},
      {"report 2 unanswered", [](auto& c) { c.answers[2] = {}; },
       OrvaneError::timeout("第 2/5 个报文无应答"), 2},
      {"report 3 unanswered", [](auto& c) { c.answers[3] = {}; },
       OrvaneError::timeout("第 3/5 个报文无应答"), 3},
      {"report 4 answered by failure", [&](auto& c) { c.answers[4] = {result(id, 3)}; },
       OrvaneError::otaFailed(3), 4},
      {"report 3 answered by success", [&](auto& c) { c.answers[3] = {result(id, 0)}; },
       FlashOutcome::confirmed, 3},
      {"result failure", [&](auto& c) { c.answers[5] = {result(id, 7)}; },
       OrvaneError::otaFailed(7), 5},
      {"reboot after the end command", [](auto& c) { c.answers[5] = {Disconnect{}}; },
       FlashOutcome::deviceRebooted, 5},
      {"no result", [](auto& c) { c.answers[5] = {}; }, FlashOutcome::unconfirmed, 5},
      {"late acknowledgements, then no result",
       [&](auto& c) {
         // While the result is awaited, late acknowledgements, empty reports and foreign reports
         // are all skipped. When the replies run out, the outcome is unconfirmed rather than an
         // error.
         c.answers[5] = {ack(id), ack(id), Bytes{}, ack(9)};
       },
       FlashOutcome::unconfirmed, 5},
      {"late acknowledgement, then the result",
       [&](auto& c) {
         // A late acknowledgement before the result must not end the wait, so the success that
         // follows still counts.
         c.answers[5] = {ack(id), result(id, 0)};
       },
       FlashOutcome::confirmed, 5},
      {"late acknowledgement, then a reboot",
       [&](auto& c) {
         c.answers[5] = {ack(id), Disconnect{}};
       },
       FlashOutcome::deviceRebooted, 5},
      {"disconnect during the transfer", [](auto& c) { c.answers[3] = {Disconnect{}}; },
       OrvaneError::disconnected(), 3},
      {"send of report 4 fails", [](auto& c) { c.failSendOfReport = 4; },
       OrvaneError::ioFailed("send failed"), 3},
      {"send of the start command fails", [](auto& c) { c.failSendOfReport = 1; },
       OrvaneError::ioFailed("send failed"), 0},
      {"discard fails", [](auto& c) { c.failDiscard = true; }, OrvaneError::ioFailed("discard"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto channel = std::make_shared<OTATargetChannel>(id, 64);
    // The script only changes the fake's defaults, where every report is acknowledged and the end
    // command gets a success result.
    c.script(*channel);
    auto run = flash(channel, updaterImage(100));
    if (auto* outcome = std::get_if<FlashOutcome>(&c.expected)) {
      EXPECT_EQ(run.outcome, *outcome) << describe(run);
    } else {
      ASSERT_TRUE(run.error.has_value()) << describe(run);
      EXPECT_EQ(*run.error, std::get<OrvaneError>(c.expected)) << describe(run);
    }
    EXPECT_EQ(channel->sent.size(), c.reportsSent);
    EXPECT_TRUE(channel->protocolErrors.empty());
  }
}

TEST(FirmwareFlasher, SuccessInReplyToTheStartReportsOnlyStarted) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  // A success answer to the start command ends the flash at once, with no transferred or verifying
  // events.
  channel->answers[1] = {result(5, 0)};
  auto run = flash(channel, updaterImage(100));
  EXPECT_EQ(run.outcome, FlashOutcome::confirmed);
  EXPECT_EQ(run.progress, std::vector<FlashProgress>{FlashProgress::started(5)});
}

TEST(FirmwareFlasher, RefusesAnUnsoundImageBeforeSendingAnything) {
  auto broken = updaterImage(100);
  // Flipping one bit breaks the checksum, and cutting the image to 20 bytes breaks its format.
  // Either error kind is accepted for both images.
  broken.firmware[40] ^= 0x01;
  auto shortHeader = updaterImage(100);
  shortHeader.firmware.resize(20);
  for (const auto& image : {broken, shortHeader}) {
    auto channel = std::make_shared<OTATargetChannel>(5, 64);
    auto run = flash(channel, image);
    ASSERT_TRUE(run.error.has_value()) << describe(run);
    EXPECT_TRUE(run.error->is<OrvaneError::ChecksumMismatch>() ||
                run.error->is<OrvaneError::FirmwareFormat>());
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_TRUE(run.progress.empty());
    // No discard either: the image is checked before the channel is touched at all.
    EXPECT_EQ(channel->discards, 0);
  }
}

TEST(FirmwareFlasher, RefusesReportsTooShortForTheProtocol) {
  struct Case {
    std::uint8_t reportID;
    int length;
    int required;
  };
  // Each length is one byte short of what its report ID needs, and the constructor itself refuses
  // it.
  for (const Case& c : {Case{7, 23, 24}, Case{5, 63, 64}}) {
    auto channel = std::make_shared<OTATargetChannel>(c.reportID, c.length);
    try {
      FirmwareFlasher flasher(channel, c.reportID, kTimeouts, Diagnostics::disabled());
      ADD_FAILURE() << "accepted";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(error, OrvaneError::incompatibleFirmware(
                           {FirmwareIncompatibility::reportTooShort(c.length, c.required)}));
    }
    EXPECT_TRUE(channel->sent.empty());
  }
}

TEST(FirmwareFlasher, CancellationEndsTheFlashWithTheCancellationError) {
  struct Case {
    const char* what;
    std::function<void(OTATargetChannel&, std::stop_source&)> arrange;
    std::size_t reportsSent;
  };
  const std::vector<Case> cases = {
      {"before anything", [](auto&, auto& stop) { stop.request_stop(); }, 0},
      {"while the start reply is awaited",
       [](auto& c, auto& stop) {
         // Stopping on the first send means the cancellation arrives while the start reply is
         // awaited.
         c.onSend = [&stop](int n) {
           if (n == 1) stop.request_stop();
         };
       },
       1},
      {"while report 3 awaits its acknowledgement",
       [](auto& c, auto& stop) {
         // The hook fires on the first receive after the third send, that is, while report 3
         // awaits its acknowledgement.
         c.onReceive = [&c, &stop] {
           if (c.sent.size() == 3) stop.request_stop();
         };
       },
       3},
      {"while the result is awaited (with replies coming)",
       [](auto& c, auto& stop) {
         // A success result is queued, yet the run must end cancelled: the stop takes effect even
         // though that success result is waiting to be read.
         c.answers[5] = {ack(5), ack(5), result(5, 0)};
         c.onSend = [&stop](int n) {
           if (n == 5) stop.request_stop();
         };
       },
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto channel = std::make_shared<OTATargetChannel>(5, 64);
    std::stop_source stop;
    c.arrange(*channel, stop);
    auto run = flash(channel, updaterImage(100), stop.get_token());
    EXPECT_TRUE(run.cancelled) << describe(run);
    EXPECT_EQ(channel->sent.size(), c.reportsSent);
  }
}

TEST(FirmwareFlasher, ResultWaitWithAnExpiredDeadlineIsUnconfirmed) {
  // The device keeps answering with other reports; the deadline alone ends the wait.
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  // Fifty acknowledgements would keep a wait busy, but with a zero result limit the deadline alone
  // ends the wait, and the outcome is unconfirmed.
  channel->answers[5] = Answer(50, ack(5));
  auto timeouts = kTimeouts;
  timeouts.result = 0s;
  auto run = flash(channel, updaterImage(100), {}, timeouts);
  EXPECT_EQ(run.outcome, FlashOutcome::unconfirmed) << describe(run);
}

TEST(FirmwareFlasher, WaitsPassTheTimeLeftToTheChannel) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  // The foreign ID 6 reply comes first, so the start wait needs a second receive.
  channel->answers[1] = {ack(6), ack(5)};
  auto run = flash(channel, updaterImage(100));
  ASSERT_EQ(run.outcome, FlashOutcome::confirmed);
  // start (two receives), three acknowledgements, the result.
  ASSERT_EQ(channel->receiveTimeouts.size(), 6u);
  const std::vector<std::chrono::nanoseconds> limits = {15s, 15s, 5s, 5s, 5s, 30s};
  for (std::size_t i = 0; i < limits.size(); ++i) {
    EXPECT_LE(channel->receiveTimeouts[i], limits[i]);
    // Each wait receives the time left, and at most one second of it may already be spent.
    EXPECT_GT(channel->receiveTimeouts[i], limits[i] - 1s);
  }
  // The second start receive gets no more time than the first, because both share one deadline
  // rather than restarting it.
  EXPECT_LE(channel->receiveTimeouts[1], channel->receiveTimeouts[0]);
}

TEST(FirmwareFlasher, TracesTheFlashInSpans) {
  struct Case {
    std::function<void(OTATargetChannel&)> script;
    DiagnosticOutcome transfer;
  };
  // The first case runs clean, with every report acknowledged and the result a success. The others
  // end in a reboot, no result, or a silent report 3.
  const std::vector<Case> cases = {
      {[](auto&) {}, DiagnosticOutcome::success},
      {[](auto& c) { c.answers[5] = {Disconnect{}}; }, DiagnosticOutcome::deviceRebooted},
      {[](auto& c) { c.answers[5] = {}; }, DiagnosticOutcome::unconfirmed},
      {[](auto& c) { c.answers[3] = {}; }, DiagnosticOutcome::timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.transfer));
    RecordingDiagnostics recorder;
    auto channel = std::make_shared<OTATargetChannel>(5, 64);
    c.script(*channel);
    flash(channel, updaterImage(100), {}, kTimeouts, recorder.port());
    std::map<DiagnosticOperation, std::vector<DiagnosticOutcome>> finished;
    for (const auto& event : recorder.events(DiagnosticPhase::finished))
      finished[event.operation].push_back(*event.outcome);
    // Each flash closes exactly one transfer span, whose outcome follows how the flash ended. The
    // report and start spans succeed in every case, even when report 3 times out.
    ASSERT_EQ(finished[DiagnosticOperation::otaTransfer].size(), 1u);
    EXPECT_EQ(finished[DiagnosticOperation::otaTransfer][0], c.transfer);
    EXPECT_EQ(finished[DiagnosticOperation::otaReports],
              std::vector<DiagnosticOutcome>{DiagnosticOutcome::success});
    EXPECT_EQ(finished[DiagnosticOperation::otaStart],
              std::vector<DiagnosticOutcome>{DiagnosticOutcome::success});
    if (c.transfer != DiagnosticOutcome::timeout) {
      EXPECT_EQ(finished[DiagnosticOperation::otaResult],
                std::vector<DiagnosticOutcome>{c.transfer});
      // start, three acknowledgements, one result wait.
      EXPECT_EQ(finished[DiagnosticOperation::otaACK].size(), 5u);
      EXPECT_EQ(finished[DiagnosticOperation::otaProgress].size(), 5u);
    } else {
      // The start and report 2 are acknowledged; report 3's wait times out, and no result wait
      // follows.
      EXPECT_EQ(
          finished[DiagnosticOperation::otaACK],
          (std::vector<DiagnosticOutcome>{DiagnosticOutcome::success, DiagnosticOutcome::success,
                                          DiagnosticOutcome::timeout}));
    }
    for (const auto& event : recorder.events(DiagnosticPhase::began)) {
      if (event.operation == DiagnosticOperation::otaTransfer ||
          event.operation == DiagnosticOperation::otaReports) {
        // Both spans are opened with the image's 100-byte length.
        EXPECT_EQ(event.metrics.bytes, 100u);
      }
    }
  }
}

TEST(FirmwareFlasher, ReadsTheVersion) {
  Bytes reply(64, 0xFF);
  // Only the head is written; the rest of the 64-byte reply stays 0xFF.
  const Bytes head = {5, 0x01, 0x08, 0x00, 0x17, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
  std::copy(head.begin(), head.end(), reply.begin());

  struct Case {
    const char* what;
    Answer answer;
    std::optional<DeviceFirmwareStatus> expected;  // none: the version time-out
  };
  const std::vector<Case> cases = {
      {"answers", {reply}, DeviceFirmwareStatus{0x0117, 0x12345678}},
      {"answers after other reports",
       {ack(5), Bytes{}, Bytes(reply.begin(), reply.begin() + 11), reply},
       DeviceFirmwareStatus{0x0117, 0x12345678}},
      {"silent", {}, std::nullopt},
      {"only other reports", Answer(200, ack(5)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto channel = std::make_shared<OTATargetChannel>(5, 64);
    // This copy of a valid reply must not be mistaken for the answer, so the query needs exactly
    // one discard before it is sent.
    channel->queue(reply);  // stale: must be discarded before the query
    channel->versionAnswer = c.answer;
    FirmwareFlasher flasher(channel, 5, kTimeouts, Diagnostics::disabled());
    if (c.expected) {
      EXPECT_EQ(flasher.readVersion({}), *c.expected);
    } else {
      try {
        flasher.readVersion({});
        ADD_FAILURE() << "no time-out";
      } catch (const OrvaneError& error) {
        EXPECT_EQ(error, OrvaneError::timeout("设备未响应固件版本查询"));
      }
      // Every queued reply was read before giving up: nothing ended the wait early.
      EXPECT_EQ(channel->receiveTimeouts.size(), c.answer.size() + 1);
    }
    // Whatever the answer, exactly one report goes out, and it is the protocol's version query.
    ASSERT_EQ(channel->sent.size(), 1u);
    EXPECT_EQ(channel->sent[0], flasher.otaProtocol().versionQuery());
    EXPECT_EQ(channel->discards, 1);
  }
}

TEST(FirmwareFlasher, VersionReadGivesUpWhenTheDeadlineHasPassed) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  channel->versionAnswer = Answer(50, ack(5));
  auto timeouts = kTimeouts;
  // With a zero reply limit, the read gives up before any receive is attempted.
  timeouts.reply = 0s;
  FirmwareFlasher flasher(channel, 5, timeouts, Diagnostics::disabled());
  EXPECT_THROW(flasher.readVersion({}), OrvaneError);
  EXPECT_TRUE(channel->receiveTimeouts.empty());

  std::stop_source stop;
  // With normal time-outs but a stop already requested, the version read throws CancellationError
  // instead of a time-out.
  stop.request_stop();
  FirmwareFlasher patient(channel, 5, kTimeouts, Diagnostics::disabled());
  EXPECT_THROW(patient.readVersion(stop.get_token()), CancellationError);
}

}  // namespace orvane::firmware_flasher_tests
