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
#include "Support/RecordingDiagnostics.hpp"

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::RecordingDiagnostics;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A sound Telink image: its length in bytes 24-27, its JAMCRC in the last four.
Bytes telinkImage(std::size_t length) {
  Bytes image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (int i = 0; i < 4; ++i) image[24 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::uint32_t crc = Checksums::crc32(std::span(image).first(length - 4));
  for (int i = 0; i < 4; ++i) image[length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

UpdaterImage updaterImage(std::size_t length, std::uint8_t reportID = 5) {
  auto firmware = telinkImage(length);
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc |= std::uint32_t{firmware[length - 4 + i]} << (8 * i);
  return UpdaterImage{0x046A, 0x01E2, reportID, 0xFFEF, std::move(firmware), crc};
}

// What the device puts on the bus: an input report, or its disappearance.
struct Disconnect {};
using Event = std::variant<Bytes, Disconnect>;
// The device's answer to one report: the events it queues (none = silence).
using Answer = std::vector<Event>;

Bytes result(std::uint8_t reportID, std::uint8_t status) {
  Bytes out(64, 0xFF);
  out[0] = reportID;
  out[1] = 0x02;
  out[2] = 0x03;
  out[3] = 0x00;
  out[4] = 0x06;
  out[5] = 0xFF;
  out[6] = status;
  return out;
}

Bytes ack(std::uint8_t reportID) {
  Bytes out(64, 0x00);
  out[0] = reportID;
  out[1] = 0x02;
  return out;
}

// A Telink OTA target on the far end of a channel. It checks every report it
// receives as the device would (kinds, lengths, packet indices, packet CRCs,
// the end command's index and its negation), rebuilds the image from the
// packets, and answers as its script says: by default an acknowledgement for
// the start command and each data report, and a successful result for the end
// command. Waits never block: an empty queue is a time-out at once.
class OTATargetChannel final : public HIDReportChannel {
 public:
  OTATargetChannel(std::uint8_t reportID, int outputLength)
      : reportID_(reportID), outputLength_(outputLength), inputIDs_{reportID} {}

  // Script: answers by report number (the start command is 1), and for the
  // version query.
  std::map<int, Answer> answers;
  std::optional<Answer> versionAnswer;
  // Fault injection.
  std::optional<int> failSendOfReport;  // report number whose send fails
  bool failDiscard = false;
  std::function<void(int reportNumber)> onSend;  // runs after a report is taken
  std::function<void()> onReceive;               // runs before each receive

  void setInputReportIDs(std::set<std::uint8_t> ids) { inputIDs_ = std::move(ids); }
  void queue(Event event) { inbox_.push_back(std::move(event)); }

  int outputReportLength() const override { return outputLength_; }
  std::set<std::uint8_t> inputReportIDs() const override { return inputIDs_; }

  std::optional<Bytes> receive(std::chrono::nanoseconds timeout, std::stop_token stop) override {
    receiveTimeouts.push_back(timeout);
    if (onReceive) onReceive();
    if (stop.stop_requested()) throw CancellationError{};
    if (inbox_.empty()) return std::nullopt;
    Event event = std::move(inbox_.front());
    inbox_.pop_front();
    if (std::holds_alternative<Disconnect>(event)) throw OrvaneError::disconnected();
    return std::get<Bytes>(std::move(event));
  }

  void discardPending() override {
    if (failDiscard) throw OrvaneError::ioFailed("discard");
    ++discards;
    inbox_.clear();
  }
  void close() override {}

  // What the target saw.
  std::vector<Bytes> sent;
  std::vector<std::chrono::nanoseconds> receiveTimeouts;
  int discards = 0;
  bool started = false;
  bool ended = false;
  Bytes image;  // rebuilt from the packets, 0xFF padding included
  std::vector<std::string> protocolErrors;

 protected:
  void sendReport(std::span<const std::uint8_t> report) override {
    const int number = kind(report) == 0x01 ? 0 : static_cast<int>(otaReports_) + 1;
    if (failSendOfReport && *failSendOfReport == number) throw OrvaneError::ioFailed("send failed");
    sent.emplace_back(report.begin(), report.end());
    if (static_cast<int>(report.size()) != outputLength_) error("report length");
    if (report[0] != reportID_) error("report ID");
    if (number == 0) {
      if (versionAnswer) enqueue(*versionAnswer);
      return;
    }
    ++otaReports_;
    check(report);
    if (onSend) onSend(number);
    auto scripted = answers.find(number);
    if (scripted != answers.end()) {
      enqueue(scripted->second);
    } else if (!ended) {
      enqueue({ack(reportID_)});
    } else {
      enqueue({result(reportID_, 0)});
    }
  }

 private:
  static std::uint8_t kind(std::span<const std::uint8_t> report) {
    return report.size() > 1 ? report[1] : 0;
  }
  void error(std::string what) { protocolErrors.push_back(std::move(what)); }
  void enqueue(const Answer& answer) {
    for (const auto& event : answer) inbox_.push_back(event);
  }

  void check(std::span<const std::uint8_t> report) {
    if (report.size() < 10 || report[1] != 0x02 || report[3] != 0x00) return error("frame");
    const int payload = report[2];
    if (4 + payload > static_cast<int>(report.size())) return error("payload length");
    for (std::size_t i = 4 + payload; i < report.size(); ++i)
      if (report[i] != 0xFF) return error("fill");
    auto body = report.subspan(4, payload);
    if (payload == 2) {
      if (started || body[0] != 0x01 || body[1] != 0xFF) error("start");
      started = true;
      return;
    }
    if (payload == 6 && body[0] == 0x02 && body[1] == 0xFF) {
      const int index = body[2] | (body[3] << 8);
      const int negation = body[4] | (body[5] << 8);
      if (index != nextPacket_ - 1) error("end index");
      if (((index + negation) & 0xFFFF) != 0) error("end negation");
      ended = true;
      return;
    }
    if (!started || ended) error("data outside transfer");
    if (payload % 20 != 0 || payload == 0 || payload > 60) return error("data length");
    for (int p = 0; p < payload / 20; ++p) {
      auto packet = body.subspan(20 * p, 20);
      const int index = packet[0] | (packet[1] << 8);
      if (index != nextPacket_) error("packet index");
      ++nextPacket_;
      const std::uint16_t crc = Checksums::crc16(packet.first(18));
      if (packet[18] != (crc & 0xFF) || packet[19] != (crc >> 8)) error("packet CRC");
      image.insert(image.end(), packet.begin() + 2, packet.begin() + 18);
    }
  }

  std::uint8_t reportID_;
  int outputLength_;
  std::set<std::uint8_t> inputIDs_;
  std::deque<Event> inbox_;
  std::size_t otaReports_ = 0;
  int nextPacket_ = 0;
};

const FirmwareFlasher::Timeouts kTimeouts{2s, 15s, 5s, 30s};

struct Run {
  std::optional<FlashOutcome> outcome;
  std::optional<OrvaneError> error;
  bool cancelled = false;
  std::vector<FlashProgress> progress;
};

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
    EXPECT_TRUE(channel->protocolErrors.empty()) << channel->protocolErrors.front();
    EXPECT_TRUE(channel->ended);
    ASSERT_GE(channel->image.size(), c.imageLength);
    EXPECT_EQ(Bytes(channel->image.begin(), channel->image.begin() + c.imageLength),
              image.firmware);
    EXPECT_LT(channel->image.size() - c.imageLength, 16u);
    for (std::size_t i = c.imageLength; i < channel->image.size(); ++i)
      EXPECT_EQ(channel->image[i], 0xFF);

    // started, transferred with a strictly rising percent ending at 100, verifying.
    const int total = static_cast<int>(channel->sent.size());
    ASSERT_GE(run.progress.size(), 3u);
    EXPECT_EQ(run.progress.front(), FlashProgress::started(total));
    EXPECT_EQ(run.progress.back(), FlashProgress::verifying());
    int lastPercent = -1;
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
    EXPECT_LE(run.progress.size(), 103u);
  }
}

TEST(FirmwareFlasher, ReportsProgressOfAHundredByteImage) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  auto run = flash(channel, updaterImage(100));
  ASSERT_EQ(run.outcome, FlashOutcome::confirmed) << describe(run);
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
  const std::vector<Case> cases = {
      {"start unanswered", [](auto& c) { c.answers[1] = {}; },
       OrvaneError::timeout(FirmwareFlasher::kStartTimeoutText), 1},
      {"start answered by success", [&](auto& c) { c.answers[1] = {result(id, 0)}; },
       FlashOutcome::confirmed, 1},
      {"start answered by failure", [&](auto& c) { c.answers[1] = {result(id, 9)}; },
       OrvaneError::otaFailed(9), 1},
      {"start answered only in foreign or empty reports",
       [&](auto& c) {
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
         c.answers[5] = {ack(id), ack(id), Bytes{}, ack(9)};
       },
       FlashOutcome::unconfirmed, 5},
      {"late acknowledgement, then the result",
       [&](auto& c) {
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
  channel->answers[1] = {result(5, 0)};
  auto run = flash(channel, updaterImage(100));
  EXPECT_EQ(run.outcome, FlashOutcome::confirmed);
  EXPECT_EQ(run.progress, std::vector<FlashProgress>{FlashProgress::started(5)});
}

TEST(FirmwareFlasher, RefusesAnUnsoundImageBeforeSendingAnything) {
  auto broken = updaterImage(100);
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
    EXPECT_EQ(channel->discards, 0);
  }
}

TEST(FirmwareFlasher, RefusesReportsTooShortForTheProtocol) {
  struct Case {
    std::uint8_t reportID;
    int length;
    int required;
  };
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
         c.onSend = [&stop](int n) {
           if (n == 1) stop.request_stop();
         };
       },
       1},
      {"while report 3 awaits its acknowledgement",
       [](auto& c, auto& stop) {
         c.onReceive = [&c, &stop] {
           if (c.sent.size() == 3) stop.request_stop();
         };
       },
       3},
      {"while the result is awaited (with replies coming)",
       [](auto& c, auto& stop) {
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
  channel->answers[5] = Answer(50, ack(5));
  auto timeouts = kTimeouts;
  timeouts.result = 0s;
  auto run = flash(channel, updaterImage(100), {}, timeouts);
  EXPECT_EQ(run.outcome, FlashOutcome::unconfirmed) << describe(run);
}

TEST(FirmwareFlasher, WaitsPassTheTimeLeftToTheChannel) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  channel->answers[1] = {ack(6), ack(5)};
  auto run = flash(channel, updaterImage(100));
  ASSERT_EQ(run.outcome, FlashOutcome::confirmed);
  // start (two receives), three acknowledgements, the result.
  ASSERT_EQ(channel->receiveTimeouts.size(), 6u);
  const std::vector<std::chrono::nanoseconds> limits = {15s, 15s, 5s, 5s, 5s, 30s};
  for (std::size_t i = 0; i < limits.size(); ++i) {
    EXPECT_LE(channel->receiveTimeouts[i], limits[i]);
    EXPECT_GT(channel->receiveTimeouts[i], limits[i] - 1s);
  }
  EXPECT_LE(channel->receiveTimeouts[1], channel->receiveTimeouts[0]);
}

TEST(FirmwareFlasher, TracesTheFlashInSpans) {
  struct Case {
    std::function<void(OTATargetChannel&)> script;
    DiagnosticOutcome transfer;
  };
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
      EXPECT_EQ(
          finished[DiagnosticOperation::otaACK],
          (std::vector<DiagnosticOutcome>{DiagnosticOutcome::success, DiagnosticOutcome::success,
                                          DiagnosticOutcome::timeout}));
    }
    for (const auto& event : recorder.events(DiagnosticPhase::began)) {
      if (event.operation == DiagnosticOperation::otaTransfer ||
          event.operation == DiagnosticOperation::otaReports) {
        EXPECT_EQ(event.metrics.bytes, 100u);
      }
    }
  }
}

TEST(FirmwareFlasher, ReadsTheVersion) {
  Bytes reply(64, 0xFF);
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
    ASSERT_EQ(channel->sent.size(), 1u);
    EXPECT_EQ(channel->sent[0], flasher.otaProtocol().versionQuery());
    EXPECT_EQ(channel->discards, 1);
  }
}

TEST(FirmwareFlasher, VersionReadGivesUpWhenTheDeadlineHasPassed) {
  auto channel = std::make_shared<OTATargetChannel>(5, 64);
  channel->versionAnswer = Answer(50, ack(5));
  auto timeouts = kTimeouts;
  timeouts.reply = 0s;
  FirmwareFlasher flasher(channel, 5, timeouts, Diagnostics::disabled());
  EXPECT_THROW(flasher.readVersion({}), OrvaneError);
  EXPECT_TRUE(channel->receiveTimeouts.empty());

  std::stop_source stop;
  stop.request_stop();
  FirmwareFlasher patient(channel, 5, kTimeouts, Diagnostics::disabled());
  EXPECT_THROW(patient.readVersion(stop.get_token()), CancellationError);
}
