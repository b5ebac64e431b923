/*
 * Tests ExclusiveChannelProvider, which wraps a ReportChannelProvider. Before it opens a channel,
 * it queues on a shared ChannelGate keyed by keyboard and usage page, then takes a session lease
 * from a DeviceLockPort, and only then opens the underlying channel. Fakes stand in for the
 * channel, the wrapped provider and the lock, and they count sends, closes, grants and releases.
 * With these counts the tests check that gate and lease come back exactly once, whether the
 * channel is closed, dropped or fails to open. A RecordingDiagnostics recorder captures the queue,
 * hold, resume and open spans, so the tests can check how they nest under the caller's trace. The
 * file also checks ProcessLocalDeviceLock and the key's equality and hashing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/GatedChannel.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Support/RecordingDiagnostics.hpp"

namespace orvane::exclusive_channel_provider_tests {

using namespace std::chrono_literals;
using orvane::testing::eventually;
using orvane::testing::RecordingDiagnostics;

namespace {

// The key test below varies each of these three numbers one at a time.
constexpr KeyboardID kKeyboard{0x3151, 0x4015, 0x01230000};
constexpr std::uint16_t kVendorPage = 0xFF60;
constexpr std::uint16_t kUpdatePage = 0xFF02;
constexpr std::uint8_t kReportID = 6;

// Serves receive from inbox in first-in order, records every sent report and the last timeout
// asked for, and counts discards and closes; closes is atomic because one case calls close from
// four threads at once.
class FakeChannel final : public HIDReportChannel {
 public:
  int outputReportLength() const override { return 65; }
  std::set<std::uint8_t> inputReportIDs() const override { return {kReportID, 9}; }

  // Ignores the stop token and never blocks: an empty inbox returns nullopt at once, which is what
  // the 1ms receive in the forwarding test relies on.
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                   std::stop_token) override {
    std::lock_guard lock(mutex);
    lastTimeout = timeout;
    if (inbox.empty()) return std::nullopt;
    auto report = inbox.front();
    inbox.pop_front();
    return report;
  }
  void discardPending() override {
    std::lock_guard lock(mutex);
    ++discards;
  }
  void close() override { ++closes; }

  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> sent;
  std::deque<std::vector<std::uint8_t>> inbox;
  std::chrono::nanoseconds lastTimeout{};
  int discards = 0;
  std::atomic<int> closes = 0;

 protected:
  // The forwarding test expects a report passed to send on the wrapper to land here byte for byte.
  void sendReport(std::span<const std::uint8_t> report) override {
    std::lock_guard lock(mutex);
    sent.emplace_back(report.begin(), report.end());
  }
};

// Records every open request together with the trace bound on the calling thread, then throws
// failure if it is set, or returns a new FakeChannel that it keeps in opened so tests can reach
// it.
class FakeProvider final : public ReportChannelProvider {
 public:
  struct Call {
    KeyboardID keyboard;
    std::uint16_t usagePage = 0;
    std::uint8_t reportID = 0;
    std::optional<TraceContext> trace;  // bound while it opened
  };

  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID, std::stop_token) override {
    std::lock_guard lock(mutex);
    // The call is recorded before the failure check, so a refused open still counts; the
    // interface-refused cases expect one call.
    calls.push_back(Call{keyboard, usagePage, reportID, TraceContext::current()});
    if (failure) throw *failure;
    auto channel = std::make_shared<FakeChannel>();
    opened.push_back(channel);
    return channel;
  }

  // Locked because an opener on another thread may append to calls while the test polls.
  std::size_t callCount() {
    std::lock_guard lock(mutex);
    return calls.size();
  }

  std::mutex mutex;
  std::optional<OrvaneError> failure;
  std::vector<Call> calls;
  std::vector<std::shared_ptr<FakeChannel>> opened;
};

// Grants one lease per acquire and counts grants, and each Lease counts its own releases. If
// failure is set, acquire throws after recording the request. If waitForStop is set, acquire parks
// until the stop token fires, and it sets waiting first so the test knows the wait has begun.
class FakeLock final : public DeviceLockPort {
 public:
  class Lease final : public DeviceLease {
   public:
    explicit Lease(FakeLock& owner) : owner_(owner) {}
    // Only counts; tests compare this count with the number of channels opened to show each lease
    // is given back exactly once.
    void release() noexcept override { ++owner_.releases; }

   private:
    FakeLock& owner_;
  };

  std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                       std::stop_token stop) override {
    {
      std::lock_guard lock(mutex);
      requests.emplace_back(keyboard, purpose);
    }
    // Throws before grants is incremented, so a refused request leaves no lease to release.
    if (failure) throw *failure;
    if (waitForStop) {
      waiting = true;
      // With Deadline::never only the stop request can end this wait.
      sleepUntil(Deadline::never(), stop);
    }
    ++grants;
    return std::make_unique<Lease>(*this);
  }

  std::mutex mutex;
  std::vector<std::pair<KeyboardID, DeviceLockPurpose>> requests;
  std::optional<OrvaneError> failure;
  bool waitForStop = false;
  std::atomic<bool> waiting = false;
  std::atomic<int> grants = 0;
  std::atomic<int> releases = 0;
};

// Every provider it builds shares one fake base, gate and lock, so each open makes a fresh
// ExclusiveChannelProvider yet all of them contend on the same gate; diagnostics start off, and
// the tests that check events turn them on.
struct Fixture {
  Fixture() { recorder.setEnabled(false); }

  ExclusiveChannelProvider provider() const {
    return ExclusiveChannelProvider(base, gate, lock, recorder.port());
  }
  std::shared_ptr<HIDReportChannel> open(std::uint16_t usagePage = kVendorPage,
                                         std::stop_token stop = {}) const {
    return provider().openChannel(kKeyboard, usagePage, kReportID, std::move(stop));
  }
  // Gate keys pair the keyboard with a usage page, so each page of one keyboard has its own queue.
  bool gateHeld(std::uint16_t usagePage = kVendorPage) const {
    return gate->isHeld({kKeyboard, usagePage});
  }
  std::size_t gateWaiters(std::uint16_t usagePage = kVendorPage) const {
    return gate->waiterCount({kKeyboard, usagePage});
  }

  std::shared_ptr<FakeProvider> base = std::make_shared<FakeProvider>();
  std::shared_ptr<ExclusiveChannelProvider::Gate> gate =
      std::make_shared<ExclusiveChannelProvider::Gate>();
  std::shared_ptr<FakeLock> lock = std::make_shared<FakeLock>();
  RecordingDiagnostics recorder;
};

// Returns the first event in recording order that matches both operation and phase, or nullopt;
// later matches are ignored.
std::optional<DiagnosticEvent> findEvent(const std::vector<DiagnosticEvent>& events,
                                         DiagnosticOperation operation, DiagnosticPhase phase) {
  for (const auto& event : events) {
    if (event.operation == operation && event.phase == phase) return event;
  }
  return std::nullopt;
}

}  // namespace

TEST(ExclusiveChannelProvider, ForwardsEveryOperationToTheOpenedChannel) {
  Fixture fixture;
  auto channel = fixture.open();
  ASSERT_EQ(fixture.base->calls.size(), 1u);
  EXPECT_EQ(fixture.base->calls[0].keyboard, kKeyboard);
  EXPECT_EQ(fixture.base->calls[0].usagePage, kVendorPage);
  EXPECT_EQ(fixture.base->calls[0].reportID, kReportID);
  ASSERT_EQ(fixture.lock->requests.size(), 1u);
  // The lease is asked for with the session purpose for the same keyboard.
  EXPECT_EQ(fixture.lock->requests[0], std::make_pair(kKeyboard, DeviceLockPurpose::session));
  EXPECT_TRUE(fixture.gateHeld());

  auto& base = *fixture.base->opened.at(0);
  base.inbox.push_back({kReportID, 0xAA});
  EXPECT_EQ(channel->outputReportLength(), 65);
  EXPECT_EQ(channel->inputReportIDs(), (std::set<std::uint8_t>{kReportID, 9}));
  channel->send(std::vector<std::uint8_t>{kReportID, 1, 2});
  EXPECT_EQ(base.sent, (std::vector<std::vector<std::uint8_t>>{{kReportID, 1, 2}}));
  EXPECT_EQ(channel->receive(2s, {}), (std::vector<std::uint8_t>{kReportID, 0xAA}));
  EXPECT_EQ(base.lastTimeout, 2s);
  // The inbox is empty now, so nullopt comes straight back.
  EXPECT_EQ(channel->receive(1ms, {}), std::nullopt);
  channel->discardPending();
  EXPECT_EQ(base.discards, 1);
  // The lease stays held through all traffic; only close gives it back.
  EXPECT_EQ(fixture.lock->releases, 0);

  // A single close closes the underlying channel, releases the lease and frees the gate key.
  channel->close();
  EXPECT_EQ(base.closes, 1);
  EXPECT_EQ(fixture.lock->releases, 1);
  EXPECT_FALSE(fixture.gateHeld());
}

TEST(ExclusiveChannelProvider, ASecondOpenOfTheSameInterfaceWaitsUntilTheFirstIsClosed) {
  Fixture fixture;
  auto first = fixture.open();
  std::shared_ptr<HIDReportChannel> second;
  std::jthread opener([&] { second = fixture.open(); });
  // The second opener is queued on the gate and has not reached the lock or the base, so there is
  // still one base call and one grant.
  ASSERT_TRUE(eventually([&] { return fixture.gateWaiters() == 1; }));
  EXPECT_EQ(fixture.base->callCount(), 1u);
  EXPECT_EQ(fixture.lock->grants, 1);

  // Another usage page of the same keyboard is gated on its own.
  auto update = fixture.open(kUpdatePage);
  // The update page's key is free, so this open goes through while the vendor-page opener is still
  // waiting.
  EXPECT_EQ(fixture.base->callCount(), 2u);

  // Closing the first channel hands the vendor-page key to the waiting opener, which then opens;
  // that makes three base calls.
  first->close();
  opener.join();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fixture.base->callCount(), 3u);
  EXPECT_TRUE(fixture.gateHeld());
  second->close();
  update->close();
  EXPECT_FALSE(fixture.gateHeld());
  EXPECT_FALSE(fixture.gateHeld(kUpdatePage));
  // Three channels were opened, and each gave back its single lease.
  EXPECT_EQ(fixture.lock->releases, 3);
}

TEST(ExclusiveChannelProvider, GivesLeaseAndGateBackExactlyOnce) {
  struct Case {
    std::string name;
    std::function<void(std::shared_ptr<HIDReportChannel>&)> finish;
    int baseCloses;
  };
  // baseCloses counts the closes forwarded to the underlying channel. Each explicit close passes
  // through, so two closes give 2 and four racing closes give 4, while dropping the last reference
  // adds none; in all four cases the lease and gate come back once.
  const std::vector<Case> cases{
      {"close, then drop",
       [](auto& channel) {
         channel->close();
         channel.reset();
       },
       1},
      {"two closes",
       [](auto& channel) {
         channel->close();
         channel->close();
       },
       2},
      {"drop without close", [](auto& channel) { channel.reset(); }, 0},
      {"closes racing on four threads",
       [](auto& channel) {
         std::vector<std::jthread> closers;
         // The jthreads join when closers leaves scope, so all four closes have finished before
         // the checks.
         for (int i = 0; i < 4; ++i) closers.emplace_back([&] { channel->close(); });
       },
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    auto channel = fixture.open();
    auto base = fixture.base->opened.at(0);
    c.finish(channel);
    // Drops the reference in the cases that kept it; destroying the last reference must not give
    // the lease back a second time.
    channel.reset();
    EXPECT_EQ(base->closes, c.baseCloses);
    EXPECT_EQ(fixture.lock->releases, 1);
    EXPECT_FALSE(fixture.gateHeld());
    // The key is free: the next open does not wait.
    fixture.open()->close();
    EXPECT_EQ(fixture.lock->releases, 2);
  }
}

TEST(ExclusiveChannelProvider, AFailingStepGivesBackWhatWasTakenAndPassesItsErrorOn) {
  struct Case {
    std::string name;
    std::optional<OrvaneError> lockFailure;
    std::optional<OrvaneError> openFailure;
    OrvaneError expected;
    DiagnosticFailure expectedFailure;
    std::size_t baseCalls;
    int leaseReleases;
  };
  // When the lock refuses, the base is never asked and no lease exists to release; when the base
  // refuses, the lease already granted is released once.
  const std::vector<Case> cases{
      {"keyboard held by another process", OrvaneError::deviceBusy(DeviceBusyReason::inUse),
       std::nullopt, OrvaneError::deviceBusy(DeviceBusyReason::inUse),
       DiagnosticFailure::deviceBusy, 0, 0},
      {"keyboard under firmware update elsewhere",
       OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware), std::nullopt,
       OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware), DiagnosticFailure::deviceBusy,
       0, 0},
      {"interface refused", std::nullopt, OrvaneError::accessDenied(), OrvaneError::accessDenied(),
       DiagnosticFailure::accessDenied, 1, 1},
      {"interface missing", std::nullopt, OrvaneError::interfaceNotFound(kVendorPage),
       OrvaneError::interfaceNotFound(kVendorPage), DiagnosticFailure::interfaceNotFound, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    fixture.recorder.setEnabled(true);
    fixture.lock->failure = c.lockFailure;
    fixture.base->failure = c.openFailure;
    try {
      fixture.open();
      ADD_FAILURE() << "opened";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(error, c.expected);
    }
    EXPECT_EQ(fixture.base->callCount(), c.baseCalls);
    EXPECT_EQ(fixture.lock->releases, c.leaseReleases);
    EXPECT_FALSE(fixture.gateHeld());

    // Even a failed open finishes the channelHeld span as failed, with a failure kind taken from
    // the error; the channelQueue span still ends in success because the wait itself succeeded.
    auto held = findEvent(fixture.recorder.events(), DiagnosticOperation::channelHeld,
                          DiagnosticPhase::finished);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->outcome, DiagnosticOutcome::failed);
    EXPECT_EQ(held->failure, c.expectedFailure);
    auto queue = findEvent(fixture.recorder.events(), DiagnosticOperation::channelQueue,
                           DiagnosticPhase::finished);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->outcome, DiagnosticOutcome::success);
  }
}

TEST(ExclusiveChannelProvider, AStopWhileQueuedTakesNothingElse) {
  Fixture fixture;
  fixture.recorder.setEnabled(true);
  auto first = fixture.open();
  std::stop_source stop;
  std::jthread opener(
      [&] { EXPECT_THROW(fixture.open(kVendorPage, stop.get_token()), CancellationError); });
  ASSERT_TRUE(eventually([&] { return fixture.gateWaiters() == 1; }));
  stop.request_stop();
  opener.join();
  // The stopped opener left the queue without reaching the lock or the base, so the single grant
  // and the single base call both come from the first open.
  EXPECT_EQ(fixture.gateWaiters(), 0u);
  EXPECT_EQ(fixture.lock->grants, 1);
  EXPECT_EQ(fixture.base->callCount(), 1u);

  int cancelledQueues = 0;
  for (const auto& event : fixture.recorder.events(DiagnosticPhase::finished)) {
    if (event.operation == DiagnosticOperation::channelQueue &&
        event.outcome == DiagnosticOutcome::cancelled) {
      ++cancelledQueues;
    }
  }
  // Exactly one channelQueue span finished as cancelled: the stopped opener's.
  EXPECT_EQ(cancelledQueues, 1);

  first->close();
  EXPECT_FALSE(fixture.gateHeld());
}

TEST(ExclusiveChannelProvider, AStopWhileWaitingForTheLeaseFreesTheGate) {
  Fixture fixture;
  fixture.lock->waitForStop = true;
  std::stop_source stop;
  std::jthread opener(
      [&] { EXPECT_THROW(fixture.open(kVendorPage, stop.get_token()), CancellationError); });
  ASSERT_TRUE(eventually([&] { return fixture.lock->waiting.load(); }));
  // The gate key is already taken while the lease request is pending, so the stop must give that
  // key back.
  EXPECT_TRUE(fixture.gateHeld());
  stop.request_stop();
  opener.join();
  // After the stop the key is free again and the base was never asked.
  EXPECT_FALSE(fixture.gateHeld());
  EXPECT_EQ(fixture.base->callCount(), 0u);
}

TEST(ExclusiveChannelProvider, TracesQueueHoldAndOpenUnderOneTrace) {
  Fixture fixture;
  fixture.recorder.setEnabled(true);
  fixture.recorder.setNow(1000);
  // A trace with no parent and the automation origin; every span the open creates should descend
  // from it.
  const TraceContext parent = TraceContext::make(std::nullopt, DiagnosticOrigin::automation);
  std::shared_ptr<HIDReportChannel> channel;
  {
    TaskContext::TraceScope trace(parent);
    TaskContext::OriginScope origin(DiagnosticOrigin::automation);
    channel = fixture.open();
    // open binds its own spans while it runs but leaves the caller's trace bound afterwards.
    EXPECT_EQ(TraceContext::current(), parent);  // the caller's binding is left as it was
  }
  auto events = fixture.recorder.events();
  auto queue = findEvent(events, DiagnosticOperation::channelQueue, DiagnosticPhase::began);
  auto held = findEvent(events, DiagnosticOperation::channelHeld, DiagnosticPhase::began);
  // channelResume appears only as a summary event; it shares the queue span's context, and with
  // the recorder's clock fixed at 1000 its measured duration is 0.
  auto resume = findEvent(events, DiagnosticOperation::channelResume, DiagnosticPhase::summary);
  auto open = findEvent(events, DiagnosticOperation::channelOpen, DiagnosticPhase::finished);
  ASSERT_TRUE(queue && held && resume && open);

  EXPECT_EQ(queue->context.parentSpanID, parent.spanID);
  EXPECT_EQ(queue->context.origin, DiagnosticOrigin::automation);
  EXPECT_EQ(queue->metrics, (DiagnosticMetrics{.usagePage = kVendorPage, .reportID = kReportID}));
  // The channelHeld and channelOpen spans are children of the channelQueue span, not of the
  // caller's trace.
  EXPECT_EQ(held->context.parentSpanID, queue->context.spanID);
  EXPECT_EQ(resume->context, queue->context);
  EXPECT_EQ(resume->outcome, std::nullopt);
  EXPECT_EQ(resume->metrics, DiagnosticMetrics{.durationNs = 0});
  EXPECT_EQ(open->context.parentSpanID, queue->context.spanID);
  EXPECT_EQ(open->outcome, DiagnosticOutcome::success);
  // The wrapped provider opens with the channelOpen span bound.
  EXPECT_EQ(fixture.base->calls.at(0).trace, open->context);

  std::vector<DiagnosticOperation> order;
  for (const auto& event : events) order.push_back(event.operation);
  using Op = DiagnosticOperation;
  // Sequence: the queue span begins, the hold begins, the queue span finishes, the resume summary
  // follows, and channelOpen records two events; the hold is still open here.
  EXPECT_EQ(order, (std::vector<Op>{Op::channelQueue, Op::channelHeld, Op::channelQueue,
                                    Op::channelResume, Op::channelOpen, Op::channelOpen}));

  // The hold ends with the channel.
  EXPECT_FALSE(findEvent(events, Op::channelHeld, DiagnosticPhase::finished));
  // Closing the channel finishes the channelHeld span with success and no failure.
  channel->close();
  auto heldEnd = findEvent(fixture.recorder.events(), Op::channelHeld, DiagnosticPhase::finished);
  ASSERT_TRUE(heldEnd);
  EXPECT_EQ(heldEnd->outcome, DiagnosticOutcome::success);
  EXPECT_EQ(heldEnd->failure, std::nullopt);
}

TEST(ExclusiveChannelProvider, WithDiagnosticsOffRecordsNothingAndOpensUnderTheTasksTrace) {
  Fixture fixture;  // recorder disabled
  const TraceContext parent = TraceContext::make(std::nullopt, DiagnosticOrigin::app);
  {
    TaskContext::TraceScope trace(parent);
    fixture.open()->close();
  }
  EXPECT_TRUE(fixture.recorder.events().empty());
  // With diagnostics off no span is bound, so the base sees the caller's own trace.
  EXPECT_EQ(fixture.base->calls.at(0).trace, parent);
  EXPECT_EQ(fixture.lock->releases, 1);
}

TEST(ProcessLocalDeviceLock, GrantsEveryLeaseAtOnceAndTheyNest) {
  ProcessLocalDeviceLock lock;
  std::stop_source stopped;
  stopped.request_stop();
  auto firmware = lock.acquire(kKeyboard, DeviceLockPurpose::firmwareUpdate, {});
  auto session = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  // A stop that was already requested still gets a lease, and both the firmware and session leases
  // on one keyboard are granted together.
  auto other = lock.acquire({0x3151, 0x4016, 7}, DeviceLockPurpose::session, stopped.get_token());
  ASSERT_TRUE(firmware && session && other);
  session->release();
  session->release();  // a second release has no effect
  firmware->release();
  other->release();
}

TEST(ProcessLocalDeviceLock, ChannelsOpenWhileThisProcessHoldsAFirmwareLease) {
  Fixture fixture;
  auto lock = std::make_shared<ProcessLocalDeviceLock>();
  // Uses the real process-local lock, so a firmware lease held in this process is expected not to
  // block the provider's session leases.
  ExclusiveChannelProvider provider(fixture.base, fixture.gate, lock, Diagnostics::disabled());
  auto firmware = lock->acquire(kKeyboard, DeviceLockPurpose::firmwareUpdate, {});
  // Both pages open while the firmware lease is held, giving two base calls.
  auto update = provider.openChannel(kKeyboard, kUpdatePage, 1, {});
  auto vendor = provider.openChannel(kKeyboard, kVendorPage, kReportID, {});
  EXPECT_EQ(fixture.base->callCount(), 2u);
  update->close();
  vendor->close();
  firmware->release();
}

TEST(ExclusiveChannelProviderKey, EqualityAndHashingCoverAllFourNumbers) {
  using Key = ExclusiveChannelProvider::Key;
  const Key key{kKeyboard, kVendorPage};
  // Each entry changes one number: first each of the three keyboard fields, then the usage page.
  // Every entry must differ from key in both equality and hash.
  const std::vector<Key> others{
      {{0x3152, 0x4015, 0x01230000}, kVendorPage},
      {{0x3151, 0x4016, 0x01230000}, kVendorPage},
      {{0x3151, 0x4015, 0x01230001}, kVendorPage},
      {kKeyboard, kUpdatePage},
  };
  EXPECT_EQ(std::hash<Key>{}(key), std::hash<Key>{}(Key{kKeyboard, kVendorPage}));
  for (const auto& other : others) {
    EXPECT_NE(key, other);
    EXPECT_NE(std::hash<Key>{}(key), std::hash<Key>{}(other));
  }
}

}  // namespace orvane::exclusive_channel_provider_tests
