/*
 * Tests FirmwareActivity, which runs a firmware-update operation for one keyboard. Before the
 * operation starts, it takes a device-lock lease and marks the keyboard busy. When the operation
 * ends, it unmarks the keyboard and gives the lease back, telling a change listener at both
 * points. RecordingLock stands in for the lock port: it grants every lease, logs each acquire and
 * release by name, and runs optional hooks so a test can read the busy state at the moment of each
 * lock step. The expected order is acquire, mark, listener, operation, unmark, release, listener,
 * and the tests check that this holds however the operation ends.
 */
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::firmware_activity_tests {

namespace {

// The two keyboards differ only in their third field, so the tests show that this field alone
// keeps their busy marks apart.
const KeyboardID kKeyboard{0x046A, 0x01E2, 0x01100000};
const KeyboardID kOther{0x046A, 0x01E2, 0x01200000};

// A lock that grants every lease (so leases nest) unless told to refuse, and
// logs acquisitions and releases. Observers see the activity at each step.
class RecordingLock final : public DeviceLockPort {
 public:
  // The lease carries its name back to its lock on release, so every release line in the log pairs
  // with an acquire line.
  struct Lease final : DeviceLease {
    RecordingLock* lock;
    std::string name;
    void release() noexcept override { lock->released(name); }
  };

  // The hook runs before the stop and refusal checks, so it sees the state just before a lease
  // would exist. A cancelled or refused acquire throws before anything is logged.
  std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                       std::stop_token stop) override {
    if (onAcquire) onAcquire();
    if (stop.stop_requested()) throw CancellationError{};
    if (refusal) throw *refusal;
    auto lease = std::make_unique<Lease>();
    lease->lock = this;
    // The purpose text comes first, which is why kLeaseName starts with "firmwareUpdate":
    // withFirmwareUpdate must acquire with that purpose.
    lease->name = std::string(toString(purpose)) + " " + keyboard.description();
    log("acquire " + lease->name);
    return lease;
  }

  // The hook runs before the release is logged, so a listener reading logged() from inside
  // onRelease does not yet see this release.
  void released(const std::string& name) {
    if (onRelease) onRelease();
    log("release " + name);
  }

  // The mutex matters because the overlapping-operations test acquires and releases from two
  // threads at once.
  void log(std::string entry) {
    std::lock_guard guard(mutex);
    entries.push_back(std::move(entry));
  }
  // Returns a copy taken under the mutex, so callers can compare it without holding the lock.
  std::vector<std::string> logged() {
    std::lock_guard guard(mutex);
    return entries;
  }

  // While set, every acquire throws a copy of this error; reset() lets leases through again.
  std::optional<OrvaneError> refusal;
  std::function<void()> onAcquire;
  std::function<void()> onRelease;

 private:
  std::mutex mutex;
  std::vector<std::string> entries;
};

const std::string kLeaseName = "firmwareUpdate " + kKeyboard.description();

class FirmwareActivityTest : public ::testing::Test {
 public:
  // This member must stay declared before activity: members are initialized in declaration order,
  // and activity is built from lock.
  std::shared_ptr<RecordingLock> lock = std::make_shared<RecordingLock>();
  FirmwareActivity activity{lock};
};

}  // namespace

TEST_F(FirmwareActivityTest, NothingIsBusyAtFirst) {
  EXPECT_FALSE(activity.isBusy(kKeyboard));
  EXPECT_FALSE(activity.isAnyBusy());
}

TEST_F(FirmwareActivityTest, MarksTheKeyboardWhileTheOperationRuns) {
  // The empty braces pass a default stop token that is never stopped. The operation's return value
  // comes back through withFirmwareUpdate.
  const int value = activity.withFirmwareUpdate(kKeyboard,
                                                [&] {
                                                  EXPECT_TRUE(activity.isBusy(kKeyboard));
                                                  EXPECT_FALSE(activity.isBusy(kOther));
                                                  EXPECT_TRUE(activity.isAnyBusy());
                                                  return 42;
                                                },
                                                {});
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(activity.isBusy(kKeyboard));
  EXPECT_FALSE(activity.isAnyBusy());
  EXPECT_EQ(lock->logged(),
            (std::vector<std::string>{"acquire " + kLeaseName, "release " + kLeaseName}));
}

TEST_F(FirmwareActivityTest, TheLeaseIsHeldWheneverTheKeyboardShowsBusy) {
  // Taken before the mark, given back after the unmark.
  std::vector<bool> busyAtLockSteps;
  // Both hooks record false: at acquire the mark is not set yet, and at release it is already
  // cleared. So the busy flag is never true without a lease held.
  lock->onAcquire = [&] { busyAtLockSteps.push_back(activity.isBusy(kKeyboard)); };
  lock->onRelease = [&] { busyAtLockSteps.push_back(activity.isBusy(kKeyboard)); };
  activity.withFirmwareUpdate(kKeyboard, [] {}, {});
  EXPECT_EQ(busyAtLockSteps, (std::vector<bool>{false, false}));
}

TEST_F(FirmwareActivityTest, EveryEndOfTheOperationUnmarksAndReleasesOnce) {
  struct Case {
    const char* what;
    std::function<void()> operation;
    std::function<void(const std::function<void()>&)> expectation;
  };
  // Each case covers one way the operation can throw, and the exception must reach the caller
  // unchanged: the OrvaneError with its code intact, and the other two by type.
  const std::vector<Case> cases = {
      {"an OrvaneError", [] { throw OrvaneError::otaFailed(3); },
       [](const auto& run) {
         try {
           run();
           ADD_FAILURE() << "no error";
         } catch (const OrvaneError& error) {
           EXPECT_EQ(error, OrvaneError::otaFailed(3));
         }
       }},
      {"a cancellation", [] { throw CancellationError{}; },
       [](const auto& run) { EXPECT_THROW(run(), CancellationError); }},
      {"another exception", [] { throw std::runtime_error("odd"); },
       [](const auto& run) { EXPECT_THROW(run(), std::runtime_error); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new lock and a new activity so that log lines do not pile up across cases.
    // The fixture's own activity still holds its old lock and is not used here.
    lock = std::make_shared<RecordingLock>();
    FirmwareActivity fresh(lock);
    // expectation receives a callable that runs the flash, so each case decides how to check what
    // that run throws.
    c.expectation([&] { fresh.withFirmwareUpdate(kKeyboard, c.operation, {}); });
    EXPECT_FALSE(fresh.isBusy(kKeyboard));
    EXPECT_FALSE(fresh.isAnyBusy());
    EXPECT_EQ(lock->logged(),
              (std::vector<std::string>{"acquire " + kLeaseName, "release " + kLeaseName}));
  }
}

TEST_F(FirmwareActivityTest, ALeaseThatCannotBeTakenRunsNothing) {
  bool ran = false;
  // A refused lease must surface as the same OrvaneError, and the operation never runs.
  lock->refusal = OrvaneError::deviceBusy(DeviceBusyReason::inUse);
  try {
    activity.withFirmwareUpdate(kKeyboard, [&] { ran = true; }, {});
    ADD_FAILURE() << "no error";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::deviceBusy(DeviceBusyReason::inUse));
  }

  lock->refusal.reset();
  std::stop_source stop;
  // The stop is requested before the call, so the acquire throws CancellationError and no lease is
  // ever logged.
  stop.request_stop();
  EXPECT_THROW(activity.withFirmwareUpdate(
                   kKeyboard, [&] { ran = true; }, stop.get_token()),
               CancellationError);

  EXPECT_FALSE(ran);
  EXPECT_FALSE(activity.isAnyBusy());
  EXPECT_TRUE(lock->logged().empty());
}

TEST_F(FirmwareActivityTest, NestedLeasesOfOneKeyboardAreGranted) {
  // The update channel takes a session lease of the same keyboard inside the
  // firmware lease.
  activity.withFirmwareUpdate(kKeyboard,
                              [&] {
                                // This acquire goes straight to the lock, not through activity, so
                                // it adds a log line but no busy mark.
                                auto session =
                                    lock->acquire(kKeyboard, DeviceLockPurpose::session, {});
                                EXPECT_TRUE(activity.isBusy(kKeyboard));
                                session->release();
                              },
                              {});
  const std::string session = "session " + kKeyboard.description();
  EXPECT_EQ(lock->logged(),
            (std::vector<std::string>{"acquire " + kLeaseName, "acquire " + session,
                                      "release " + session, "release " + kLeaseName}));
}

TEST_F(FirmwareActivityTest, OverlappingOperationsKeepTheKeyboardBusyUntilTheLastEnds) {
  // A: begins, B: begins, A: ends, B: ends.
  std::promise<void> aRunning, bRunning;
  // Thread A holds its operation open until B has started. B then joins A inside its own
  // operation, so A ends while B still runs, and the keyboard must stay busy until B ends too.
  std::thread a([&] {
    activity.withFirmwareUpdate(kKeyboard,
                                [&] {
                                  aRunning.set_value();
                                  bRunning.get_future().wait();
                                },
                                {});
  });
  aRunning.get_future().wait();
  activity.withFirmwareUpdate(kKeyboard,
                              [&] {
                                bRunning.set_value();
                                a.join();
                                EXPECT_TRUE(activity.isBusy(kKeyboard));
                                EXPECT_TRUE(activity.isAnyBusy());
                              },
                              {});
  EXPECT_FALSE(activity.isBusy(kKeyboard));
  EXPECT_FALSE(activity.isAnyBusy());
}

TEST_F(FirmwareActivityTest, KeyboardsAreCountedApart) {
  activity.withFirmwareUpdate(kKeyboard,
                              [&] {
                                // When the inner operation on kOther ends, only kOther is
                                // unmarked; kKeyboard stays busy because its operation is still
                                // running.
                                activity.withFirmwareUpdate(
                                    kOther, [&] { EXPECT_TRUE(activity.isBusy(kOther)); }, {});
                                EXPECT_FALSE(activity.isBusy(kOther));
                                EXPECT_TRUE(activity.isBusy(kKeyboard));
                              },
                              {});
  EXPECT_FALSE(activity.isAnyBusy());
}

TEST_F(FirmwareActivityTest, TellsItsListenerWhenAWriteBeginsAndWhenItHasEnded) {
  // What the listener sees each time: busy, and the lock's log so far.
  std::vector<std::pair<bool, std::size_t>> told;
  activity.setChangeListener(
      [&] { told.emplace_back(activity.isAnyBusy(), lock->logged().size()); });
  activity.withFirmwareUpdate(kKeyboard, [] {}, {});
  // After the mark with the lease held; after the unmark with it given back.
  EXPECT_EQ(told, (std::vector<std::pair<bool, std::size_t>>{{true, 1}, {false, 2}}));

  // However the write ends; not at all when it never began.
  told.clear();
  EXPECT_THROW(activity.withFirmwareUpdate(kKeyboard, [] { throw CancellationError{}; }, {}),
               CancellationError);
  // A cancelled operation still gives two listener calls, one at the start and one at the end.
  EXPECT_EQ(told.size(), 2u);
  told.clear();
  lock->refusal = OrvaneError::deviceBusy(DeviceBusyReason::inUse);
  // A refused lease never marks the keyboard, so the listener hears nothing.
  EXPECT_THROW(activity.withFirmwareUpdate(kKeyboard, [] {}, {}), OrvaneError);
  EXPECT_TRUE(told.empty());

  // A listener that throws changes nothing of the write; a cleared one is
  // not called.
  lock->refusal.reset();
  activity.setChangeListener([] { throw std::runtime_error("listener"); });
  // The listener's exception must not replace the result 7 or leave the keyboard marked.
  EXPECT_EQ(activity.withFirmwareUpdate(kKeyboard, [] { return 7; }, {}), 7);
  EXPECT_FALSE(activity.isAnyBusy());
  activity.setChangeListener(nullptr);
  activity.withFirmwareUpdate(kKeyboard, [] {}, {});
  // told stays empty: the throwing listener pushed nothing, and after it was cleared with nullptr
  // no listener was called.
  EXPECT_TRUE(told.empty());
}

}  // namespace orvane::firmware_activity_tests
