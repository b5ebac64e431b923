/*
 * Drives a Telink OTA firmware transfer and a version query over one HID report channel. flash()
 * traces transfer(), which validates the image, builds all reports, sends the start command, then
 * sends each data report and waits for its acknowledgement, and finally waits for the result in
 * awaitResult(). Every wait of the transfer goes through acknowledgement() and receiveReply(),
 * which filter replies by input report ID against a deadline. Progress events pass through
 * report().
 */
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"

#include <stdexcept>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

// Rejects a null channel with invalid_argument while the members are being initialised.
std::shared_ptr<HIDReportChannel> requireChannel(std::shared_ptr<HIDReportChannel> channel) {
  if (!channel) throw std::invalid_argument("FirmwareFlasher needs an open channel");
  return channel;
}

}  // namespace

FirmwareFlasher::FirmwareFlasher(std::shared_ptr<HIDReportChannel> channel,
                                 TelinkOTAProtocol otaProtocol, Timeouts timeouts,
                                 Diagnostics diagnostics)
    : channel_(requireChannel(std::move(channel))),
      otaProtocol_(otaProtocol),
      timeouts_(timeouts),
      diagnostics_(std::move(diagnostics)) {}

FirmwareFlasher::FirmwareFlasher(std::shared_ptr<HIDReportChannel> channel, std::uint8_t reportID,
                                 Timeouts timeouts, Diagnostics diagnostics)
    : channel_(requireChannel(std::move(channel))),
      otaProtocol_(TelinkOTAProtocol::checkReportLength(reportID, channel_->outputReportLength())),
      timeouts_(timeouts),
      diagnostics_(std::move(diagnostics)) {}

std::string FirmwareFlasher::unansweredReportText(int report, int totalReports) {
  return "第 " + std::to_string(report) + "/" + std::to_string(totalReports) + " 个报文无应答";
}

DeviceFirmwareStatus FirmwareFlasher::readVersion(std::stop_token stop) const {
  checkCancellation(stop);
  // Drops replies left from earlier exchanges, so a stale one is not taken for the version.
  channel_->discardPending();
  checkCancellation(stop);
  channel_->send(otaProtocol_.versionQuery());
  const Deadline deadline = Deadline::after(timeouts_.reply);
  for (;;) {
    checkCancellation(stop);
    // The deadline is checked on each pass because skipped replies use up the time.
    if (deadline.expired()) throw OrvaneError::timeout(kVersionTimeoutText);
    auto reply = channel_->receive(deadline.remaining(), stop);
    if (!reply) throw OrvaneError::timeout(kVersionTimeoutText);
    // A reply that does not parse as a version is skipped, and the loop waits again with the time
    // left.
    if (auto status = otaProtocol_.parseVersion(*reply)) return *status;
  }
}

FlashOutcome FirmwareFlasher::flash(const UpdaterImage& image, const Progress& progress,
                                    std::stop_token stop) const {
  return diagnostics_.trace(
      DiagnosticOperation::otaTransfer, currentDiagnosticOriginOrBackground(),
      DiagnosticMetrics{.bytes = image.firmware.size()},
      [](FlashOutcome outcome) { return diagnosticOutcome(outcome); },
      [&] { return transfer(image, progress, stop); });
}

FlashOutcome FirmwareFlasher::transfer(const UpdaterImage& image, const Progress& progress,
                                       const std::stop_token& stop) const {
  checkCancellation(stop);
  image.validateTelink();

  // Every report is built before the start command goes out, so that no
  // packet or CRC work sits between an acknowledgement and the next send.
  const auto built =
      diagnostics_.trace(DiagnosticOperation::otaReports, currentDiagnosticOriginOrBackground(),
                         DiagnosticMetrics{.bytes = image.firmware.size()},
                         [&] { return otaProtocol_.transferReports(image.firmware); });
  const auto& reports = built.reports;
  // The start command counts as report 1, so 10 built reports give a total of 11, and report i is
  // numbered i + 2.
  const int total = static_cast<int>(reports.size()) + 1;

  report(progress, FlashProgress::started(total));

  channel_->discardPending();
  checkCancellation(stop);

  const auto startReply =
      diagnostics_.trace(DiagnosticOperation::otaStart, currentDiagnosticOriginOrBackground(), [&] {
        // The send sits inside the traced block, so the trace covers both the send and the wait
        // for its reply.
        channel_->send(otaProtocol_.startCommand());
        auto reply = acknowledgement(timeouts_.start, stop);
        if (!reply) throw OrvaneError::timeout(kStartTimeoutText);
        return std::move(*reply);
      });
  // A result already in the start reply ends the transfer: status 0 is a confirmed flash, and any
  // other status throws otaFailed.
  if (auto status = otaProtocol_.parseResult(startReply)) {
    if (*status == 0) return FlashOutcome::confirmed;
    throw OrvaneError::otaFailed(*status);
  }

  int last = -1;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    checkCancellation(stop);
    channel_->send(reports[i]);
    // The end command is answered by the result, awaited below.
    if (i + 1 == reports.size()) break;
    const int number = static_cast<int>(i) + 2;
    auto reply = acknowledgement(timeouts_.ack, stop);
    if (!reply) throw OrvaneError::timeout(unansweredReportText(number, total));
    // A result reply during the transfer ends it early in the same way.
    if (auto status = otaProtocol_.parseResult(*reply)) {
      if (*status == 0) return FlashOutcome::confirmed;
      throw OrvaneError::otaFailed(*status);
    }
    // Progress goes out only when the precomputed percentage changes, so several reports that
    // share one percent produce a single event.
    if (built.percents[i] != last) {
      last = built.percents[i];
      report(progress, FlashProgress::transferred(number, total, last));
    }
  }

  report(progress, FlashProgress::verifying());

  // The result wait is traced on its own, with the same outcome mapping as the whole flash.
  return diagnostics_.trace(
      DiagnosticOperation::otaResult, currentDiagnosticOriginOrBackground(), DiagnosticMetrics{},
      [](FlashOutcome outcome) { return diagnosticOutcome(outcome); },
      [&] { return awaitResult(stop); });
}

FlashOutcome FirmwareFlasher::awaitResult(const std::stop_token& stop) const {
  const Deadline deadline = Deadline::after(timeouts_.result);
  for (;;) {
    checkCancellation(stop);
    // Running out of time without a result, like an empty receive below, gives unconfirmed rather
    // than an error.
    if (deadline.expired()) return FlashOutcome::unconfirmed;
    std::optional<Reply> reply;
    try {
      reply = acknowledgement(deadline.remaining(), stop);
    } catch (const OrvaneError& error) {
      // The device drops off the bus when it restarts into the new firmware.
      if (error.is<OrvaneError::Disconnected>()) return FlashOutcome::deviceRebooted;
      throw;
    }
    if (!reply) return FlashOutcome::unconfirmed;
    if (auto status = otaProtocol_.parseResult(*reply)) {
      if (*status == 0) return FlashOutcome::confirmed;
      throw OrvaneError::otaFailed(*status);
    }
    // Anything else (a late acknowledgement, say) is not the result.
  }
}

std::optional<FirmwareFlasher::Reply> FirmwareFlasher::receiveReply(
    std::chrono::nanoseconds timeout, const std::stop_token& stop) const {
  const Deadline deadline = Deadline::after(timeout);
  const auto inputReportIDs = channel_->inputReportIDs();
  for (;;) {
    checkCancellation(stop);
    if (deadline.expired()) return std::nullopt;
    auto reply = channel_->receive(deadline.remaining(), stop);
    if (!reply) return std::nullopt;
    // Empty replies, and those whose first byte is not one of the channel's input report IDs, are
    // ignored; the wait goes on until the same deadline.
    if (reply->empty() || !inputReportIDs.contains(reply->front())) continue;
    return reply;
  }
}

std::optional<FirmwareFlasher::Reply> FirmwareFlasher::acknowledgement(
    std::chrono::nanoseconds timeout, const std::stop_token& stop) const {
  return diagnostics_.trace(
      DiagnosticOperation::otaACK, currentDiagnosticOriginOrBackground(), DiagnosticMetrics{},
      [](const std::optional<Reply>& reply) {
        // A missing reply is traced as a timeout; the caller decides whether that is an error.
        return reply ? DiagnosticOutcome::success : DiagnosticOutcome::timeout;
      },
      [&] { return receiveReply(timeout, stop); });
}

void FirmwareFlasher::report(const Progress& progress, const FlashProgress& event) const {
  // Without a progress callback, nothing is traced.
  if (!progress) return;
  diagnostics_.trace(DiagnosticOperation::otaProgress, currentDiagnosticOriginOrBackground(),
                     [&] { progress(event); });
}

}  // namespace orvane
