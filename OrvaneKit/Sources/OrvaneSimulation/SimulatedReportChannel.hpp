#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/HID/ReportMailbox.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The channel a simulated keyboard hands out: every report sent on it is
// answered, after the channel's reply delay, by the responder of its usage
// page, and the replies wait in the channel's mailbox until received.
class SimulatedReportChannel final : public HIDReportChannel {
 public:
  using Report = std::vector<std::uint8_t>;
  // Answers one report with its replies; callable from any thread.
  using Responder = std::function<std::vector<Report>(std::span<const std::uint8_t>)>;
  using CloseHandler = std::function<void(const UUID&)>;

  static constexpr int kReportLength = 64;

  // The mailbox carries the opening task's trace context.
  SimulatedReportChannel(std::uint8_t reportID, std::chrono::nanoseconds replyDelay,
                         Responder respond);

  const UUID& id() const noexcept { return id_; }
  std::chrono::nanoseconds replyDelay() const noexcept { return replyDelay_; }

  int outputReportLength() const override { return kReportLength; }
  std::set<std::uint8_t> inputReportIDs() const override { return {reportID_}; }
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                   std::stop_token stop) override;
  void discardPending() override;
  // Closes the mailbox and runs the close handler once.
  void close() override;

  // Set by the hub after opening; replaced by a later call.
  void setCloseHandler(CloseHandler handler);
  // What a pulled cable does: the mailbox closes, the close handler stays.
  void closeMailbox();
  bool isClosed() const { return mailbox_.isClosed(); }

 protected:
  // Fails with OrvaneError::disconnected on a closed channel; waits the reply
  // delay (CancellationError when the task's stop token is requested), then
  // delivers the responder's replies.
  void sendReport(std::span<const std::uint8_t> report) override;

 private:
  const UUID id_;
  const std::uint8_t reportID_;
  const std::chrono::nanoseconds replyDelay_;
  const Responder respond_;
  ReportMailbox mailbox_;
  std::mutex closeMutex_;
  CloseHandler closeHandler_;
};

}  // namespace orvane
