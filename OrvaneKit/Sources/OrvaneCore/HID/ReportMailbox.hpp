#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// The queue between the producer of a channel's input reports (the HID
// thread, or a simulated keyboard) and the one reader that takes replies out
// of it. Keeps at most 256 reports, dropping the oldest; admits one waiting
// reader; a timeout is an absent result, closing is `disconnected`.
class ReportMailbox {
 public:
  static constexpr std::size_t kCapacity = 256;

  explicit ReportMailbox(Diagnostics diagnostics = Diagnostics::disabled(),
                         std::optional<TraceContext> context = std::nullopt);
  ReportMailbox(const ReportMailbox&) = delete;
  ReportMailbox& operator=(const ReportMailbox&) = delete;

  // Hands the report to the waiting reader, or queues it. Never blocks beyond
  // the state lock; discarded once the mailbox is closed.
  void deliver(std::vector<std::uint8_t> report);

  // The next report, or nothing when none arrived within `timeout`. Throws
  // OrvaneError::disconnected when closed, OrvaneError::ioFailed with the
  // concurrent-read text when another reader waits, and CancellationError
  // when `stop` is requested.
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                   std::stop_token stop);
  // The next report with no time limit; the same errors.
  std::vector<std::uint8_t> waitNext(std::stop_token stop);

  void discardPending();
  void close();
  bool isClosed() const;
  // Whether a reader waits in receive() or waitNext() now.
  bool hasWaitingReader() const;

 private:
  std::optional<std::vector<std::uint8_t>> take(std::optional<std::chrono::nanoseconds> timeout,
                                                const std::stop_token& stop);

  Diagnostics diagnostics_;
  std::optional<TraceContext> context_;

  mutable std::mutex mutex_;
  std::condition_variable_any condition_;
  std::deque<std::vector<std::uint8_t>> buffer_;
  bool closed_ = false;
  // The registered reader, and a report handed straight to a reader (keyed by
  // its ID, so that a reader registering before the first one wakes cannot
  // take that report).
  std::optional<std::uint64_t> waiter_;
  std::optional<std::pair<std::uint64_t, std::vector<std::uint8_t>>> handedOver_;
  std::uint64_t nextWaiterID_ = 0;
};

}  // namespace orvane
