/*
 * Answers reports on a simulated channel. sendReport sleeps the reply delay under the current
 * task's stop token, asks the responder for replies and queues them in the mailbox, from which
 * receive takes them. close shuts the mailbox and hands the channel's id to the close handler,
 * while closeMailbox only shuts the mailbox.
 */
#include "OrvaneSimulation/SimulatedReportChannel.hpp"

#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

SimulatedReportChannel::SimulatedReportChannel(std::uint8_t reportID,
                                               std::chrono::nanoseconds replyDelay,
                                               Responder respond)
    : id_(UUID::random()),
      reportID_(reportID),
      replyDelay_(replyDelay),
      respond_(std::move(respond)),
      mailbox_(Diagnostics::disabled(), TaskContext::current().traceContext) {}

void SimulatedReportChannel::sendReport(std::span<const std::uint8_t> report) {
  if (mailbox_.isClosed()) throw OrvaneError::disconnected();
  const std::stop_token stop = TaskContext::current().stopToken;
  // A zero delay skips the sleep, but cancellation is still checked on the next line.
  if (replyDelay_ > std::chrono::nanoseconds::zero()) sleepFor(replyDelay_, stop);
  checkCancellation(stop);
  // Without a responder a report is accepted and produces no replies.
  if (!respond_) return;
  for (auto& reply : respond_(report)) mailbox_.deliver(std::move(reply));
}

std::optional<std::vector<std::uint8_t>> SimulatedReportChannel::receive(
    std::chrono::nanoseconds timeout, std::stop_token stop) {
  return mailbox_.receive(timeout, std::move(stop));
}

void SimulatedReportChannel::discardPending() { mailbox_.discardPending(); }

void SimulatedReportChannel::close() {
  mailbox_.close();
  CloseHandler handler;
  {
    std::lock_guard lock(closeMutex_);
    // Emptying the handler under the lock lets a second close find none. The handler then runs
    // outside the lock, so it may call setCloseHandler without deadlocking.
    handler = std::exchange(closeHandler_, nullptr);
  }
  if (handler) handler(id_);
}

void SimulatedReportChannel::setCloseHandler(CloseHandler handler) {
  std::lock_guard lock(closeMutex_);
  closeHandler_ = std::move(handler);
}

void SimulatedReportChannel::closeMailbox() { mailbox_.close(); }

}  // namespace orvane
