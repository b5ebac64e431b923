/*
 * Tests for ReportMailbox, which passes input reports from a delivering thread to a single reader.
 * deliver() hands a report straight to a reader already blocked in receive(); otherwise it queues
 * the report, keeping only the newest 256 and reporting counts, drops and peak through an optional
 * diagnostics port. receive(timeout, stop_token) returns the next report in order, or nothing on
 * timeout. It throws for a second concurrent reader, after close(), or when stop is requested.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/HID/ReportMailbox.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Support/RecordingDiagnostics.hpp"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Two bytes, low byte first, so every report up to 300 differs from the others.
std::vector<std::uint8_t> report(int n) {
  return {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
}

using Reader = std::future<std::optional<std::vector<std::uint8_t>>>;

// A reader on another thread, returned once it waits in the mailbox.
Reader waitingReader(ReportMailbox& mailbox, std::stop_token stop = {}) {
  // The lambda holds the mailbox by reference. The destructor of a std::async future waits for its
  // task, so the reader cannot outlive the test's mailbox.
  auto reader =
      std::async(std::launch::async, [&mailbox, stop] { return mailbox.receive(5s, stop); });
  // Waits until the reader is blocked inside receive. Otherwise a later deliver or close could
  // happen before the reader arrives and test a different path.
  EXPECT_TRUE(orvane::testing::eventually([&] { return mailbox.hasWaitingReader(); }));
  return reader;
}

}  // namespace

// 300 deliveries with no reader leave 256 queued. The oldest 44 (1 to 44) are dropped, so the
// drain starts at 45.
TEST(ReportMailbox, KeepsTheNewest256AndCountsDrops) {
  orvane::testing::RecordingDiagnostics recorder;
  ReportMailbox mailbox(recorder.port());
  for (int i = 1; i <= 300; ++i) mailbox.deliver(report(i));
  for (int i = 45; i <= 300; ++i) {
    EXPECT_EQ(mailbox.receive(0ms, {}), report(i));
  }
  EXPECT_FALSE(mailbox.receive(0ms, {}));
  int drops = 0;
  std::uint64_t lastPeak = 0;
  for (const auto& event : recorder.events()) {
    // Only mailbox events with a count carry drop and peak metrics. The drops summed over them
    // must total 44, and the peak must never fall.
    if (event.operation != DiagnosticOperation::mailbox || !event.metrics.count) continue;
    drops += static_cast<int>(*event.metrics.dropped);
    EXPECT_GE(*event.metrics.peak, lastPeak);
    lastPeak = *event.metrics.peak;
  }
  EXPECT_EQ(drops, 44);
  EXPECT_EQ(lastPeak, 256u);
}

TEST(ReportMailbox, TimeoutIsAbsentAndALaterReportIsKept) {
  ReportMailbox mailbox;
  auto start = std::chrono::steady_clock::now();
  // With nothing queued, the reader waits the full 50 ms and then returns an empty optional.
  EXPECT_FALSE(mailbox.receive(50ms, {}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  mailbox.deliver(report(7));
  EXPECT_EQ(mailbox.receive(0ms, {}), report(7));
}

// The direct handoff shows up as a count of 1 with a peak of 0, since nothing was queued.
// Afterwards the queue stays empty.
TEST(ReportMailbox, DeliveryReachesTheWaitingReaderDirectly) {
  orvane::testing::RecordingDiagnostics recorder;
  ReportMailbox mailbox(recorder.port());
  auto reader = waitingReader(mailbox);
  mailbox.deliver(report(1));
  EXPECT_EQ(reader.get(), report(1));
  auto events = recorder.events();
  bool sawDirect = false;
  for (const auto& event : events) {
    if (event.metrics.count == 1u && event.metrics.peak == 0u) sawDirect = true;
  }
  EXPECT_TRUE(sawDirect);
  EXPECT_FALSE(mailbox.receive(0ms, {}));
}

TEST(ReportMailbox, OneReaderAtATime) {
  ReportMailbox mailbox;
  auto first = waitingReader(mailbox);
  try {
    // The second reader fails at once with ioFailed instead of waiting its second. The first
    // reader still gets the next report.
    mailbox.receive(1s, {});
    ADD_FAILURE() << "second reader was admitted";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::ioFailed("同一通道上存在并发读取"));
  }
  mailbox.deliver(report(2));
  EXPECT_EQ(first.get(), report(2));
}

TEST(ReportMailbox, CloseFailsTheWaiterAndEverythingAfter) {
  ReportMailbox mailbox;
  for (int i = 0; i < 10; ++i) mailbox.deliver(report(i));
  // discardPending empties the queue but leaves the mailbox open, so the reader that follows
  // really waits.
  mailbox.discardPending();
  EXPECT_FALSE(mailbox.isClosed());
  auto reader = waitingReader(mailbox);
  mailbox.close();
  EXPECT_THROW(reader.get(), OrvaneError);
  // Delivering after close does not throw. Receiving then throws disconnected even with a zero
  // timeout.
  mailbox.deliver(report(1));
  EXPECT_TRUE(mailbox.isClosed());
  try {
    mailbox.receive(0ms, {});
    ADD_FAILURE();
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::disconnected());
  }
  mailbox.close();  // harmless twice
}

TEST(ReportMailbox, CancellationFreesTheWaiterSlot) {
  ReportMailbox mailbox;
  std::stop_source stop;
  auto reader = waitingReader(mailbox, stop.get_token());
  // The stop request wakes the reader with CancellationError and frees its slot. A new receive is
  // then admitted rather than refused as concurrent.
  stop.request_stop();
  EXPECT_THROW(reader.get(), CancellationError);
  mailbox.deliver(report(3));
  EXPECT_EQ(mailbox.receive(1s, {}), report(3));
}

// 200 reports stay under the 256 limit, so none is dropped however far the reader lags, and all
// must arrive in delivery order. The jthread joins at scope end.
TEST(ReportMailbox, ManyReportsAcrossThreadsArriveInOrder) {
  ReportMailbox mailbox;
  constexpr int kCount = 200;
  std::jthread producer([&] {
    for (int i = 0; i < kCount; ++i) mailbox.deliver(report(i));
  });
  for (int i = 0; i < kCount; ++i) {
    auto next = mailbox.receive(5s, {});
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, report(i));
  }
}
