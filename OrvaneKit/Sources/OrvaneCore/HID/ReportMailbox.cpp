/*
 * Producer and reader share one mutex. deliver either hands a report straight to the registered
 * reader, tagged with that reader's ID, or appends it to the bounded buffer. take serves buffered
 * reports first; otherwise it registers as the single waiter and sleeps until its own report
 * arrives, the mailbox closes, the deadline passes or a stop is requested. close empties the
 * buffer, drops the registration and wakes the reader, which then throws disconnected. receive
 * wraps take in a diagnostic span.
 */
#include "OrvaneCore/HID/ReportMailbox.hpp"

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

ReportMailbox::ReportMailbox(Diagnostics diagnostics, std::optional<TraceContext> context)
    : diagnostics_(std::move(diagnostics)), context_(std::move(context)) {}

void ReportMailbox::deliver(std::vector<std::uint8_t> report) {
  std::uint64_t dropped = 0;
  std::uint64_t depth = 0;
  bool wakeReader = false;
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      if (waiter_) {
        handedOver_.emplace(*waiter_, std::move(report));
        waiter_.reset();
        wakeReader = true;
      } else {
        buffer_.push_back(std::move(report));
        // Past capacity the oldest report is dropped. The dropped count and the remaining depth
        // feed the metrics.
        if (buffer_.size() > kCapacity) {
          buffer_.pop_front();
          dropped = 1;
        }
        depth = buffer_.size();
      }
    }
  }
  // The reader is notified after the lock is released, so when it wakes it does not have to wait
  // for the lock.
  if (wakeReader) condition_.notify_all();
  if (diagnostics_.isEnabled()) {
    // Emitted on every call, including when a closed mailbox discarded the report.
    diagnostics_.emitImpl(DiagnosticOperation::mailbox, context_,
                          currentDiagnosticOriginOrBackground(), std::nullopt,
                          DiagnosticMetrics{.count = 1, .dropped = dropped, .peak = depth});
  }
}

std::optional<std::vector<std::uint8_t>> ReportMailbox::take(
    std::optional<std::chrono::nanoseconds> timeout, const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  // Buffered reports are returned before the closed flag or a stop is checked. close empties the
  // buffer, so no report outlives it.
  if (!buffer_.empty()) {
    auto report = std::move(buffer_.front());
    buffer_.pop_front();
    return report;
  }
  if (closed_) throw OrvaneError::disconnected();
  if (stop.stop_requested()) throw CancellationError{};
  if (waiter_) throw OrvaneError::ioFailed(kConcurrentReceiveText);

  // Each wait gets a fresh ID, so a hand-over meant for an earlier waiter is never mistaken for
  // this one's.
  std::uint64_t id = ++nextWaiterID_;
  waiter_ = id;
  Deadline deadline = timeout ? Deadline::after(*timeout) : Deadline::never();
  auto mine = [&] { return handedOver_ && handedOver_->first == id; };
  WaitOutcome outcome = waitOn(condition_, lock, stop, deadline, [&] { return mine() || closed_; });
  // A report handed over at the moment of a timeout or a cancellation is
  // returned rather than lost.
  if (mine()) {
    auto report = std::move(handedOver_->second);
    handedOver_.reset();
    return report;
  }
  // deliver or close may already have cleared the registration; only this reader's own
  // registration is removed.
  if (waiter_ == id) waiter_.reset();
  // A close outranks a timeout or a cancellation that ended the same wait.
  if (closed_) throw OrvaneError::disconnected();
  if (outcome == WaitOutcome::cancelled) throw CancellationError{};
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReportMailbox::receive(std::chrono::nanoseconds timeout,
                                                                std::stop_token stop) {
  auto span = diagnostics_.begin(DiagnosticOperation::mailbox, context_,
                                 currentDiagnosticOriginOrBackground());
  try {
    auto report = take(timeout, stop);
    // An empty result is recorded as a timeout.
    span->end(report ? DiagnosticOutcome::success : DiagnosticOutcome::timeout);
    return report;
  } catch (const std::exception& error) {
    // The span records the failure before the error goes on to the caller.
    span->fail(error);
    throw;
  }
}

std::vector<std::uint8_t> ReportMailbox::waitNext(std::stop_token stop) {
  return *take(std::nullopt, stop);
}

void ReportMailbox::discardPending() {
  std::lock_guard lock(mutex_);
  // Leaves the registered reader and the closed flag as they are.
  buffer_.clear();
}

void ReportMailbox::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    buffer_.clear();
    // handedOver_ is kept, so a report handed over before the close still reaches its reader.
    waiter_.reset();
  }
  condition_.notify_all();
}

bool ReportMailbox::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool ReportMailbox::hasWaitingReader() const {
  std::lock_guard lock(mutex_);
  return waiter_.has_value();
}

}  // namespace orvane
