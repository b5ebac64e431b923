/*
 * Unit tests for DiagnosticsFeature, run through TestStore. The fixture's client closures record
 * ranges, modes and discards under one mutex, and its export and save calls block in Calls until a
 * test answers them. Each test sends an action and states the expected state change. It then
 * resolves a pending call and receives the feature's follow-up action, so it decides when each
 * effect ends. The tests cover status polling, mode changes, the export/save/discard flow, ignored
 * actions while busy, stale results, error messages and cancellation.
 */
#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Diagnostics/DiagnosticsFeatureTestStore.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane::testing::diagnostics {
namespace {

using namespace std::chrono_literals;
using DF = DiagnosticsFeature;
using S = DF::State;
using Phase = DF::Phase;

// The calls of one blocking client member: each waits until the test answers
// it (or, when it honours cancellation, until its task is cancelled).
template <class T>
class Calls {
 public:
  // With honoursStop false, a call ignores its task's stop token and waits until the test resolves
  // it, even after the effect is cancelled.
  explicit Calls(bool honoursStop = true) : honoursStop_(honoursStop) {}

  // Each call stores a copy of a fresh Reply before waiting on it. Resolving that stored copy
  // through call(n) ends the wait here.
  T operator()() {
    Reply<T> reply;
    {
      std::lock_guard lock(mutex_);
      replies_.push_back(reply);
    }
    // The lock is released before the notify, so a waiter in call() can take it at once.
    changed_.notify_all();
    return honoursStop_ ? reply.wait(TaskContext::current().stopToken) : reply.wait();
  }

  // The `number`-th call (from 1), once it has been made.
  Reply<T> call(std::size_t number) {
    std::unique_lock lock(mutex_);
    // Waits for at most 5 s. If the call never comes, the test fails and gets an unresolved Reply
    // instead of hanging.
    changed_.wait_for(lock, 5s, [&] { return replies_.size() >= number; });
    if (replies_.size() < number) {
      ADD_FAILURE() << "call " << number << " was not made";
      return Reply<T>();
    }
    // number counts from 1, so call(1) is replies_[0].
    return replies_[number - 1];
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }

 private:
  const bool honoursStop_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Reply<T>> replies_;
};

// Each number gives a distinct bundle, so comparing discards tells which bundle was deleted; for
// example, bundle(2) has 2000 bytes and 20 events.
DiagnosticExport bundle(int number) {
  DiagnosticExport value;
  // Only the first byte holds the number, unlike request(), which sets the last byte.
  value.id = UUID(UUID::Bytes{static_cast<std::uint8_t>(number)});
  value.url = "/exports/ORVANE-" + std::to_string(number) + ".orvanediag.zip";
  value.bytes = 1000 * number;
  value.events = 10 * number;
  return value;
}

// The identifiers the incrementing generator gives: 0, 1, 2 …
UUID request(std::uint8_t number) {
  UUID::Bytes bytes{};
  // Every byte but the last stays zero, so request(1) equals the second identifier the generator
  // hands out.
  bytes[15] = number;
  return UUID(bytes);
}

// Starts from the initial status and changes only recorded, so each poll's status can be told
// apart by that count.
DiagnosticStatus statusNumber(std::uint64_t recorded) {
  DiagnosticStatus status = S::initialStatus();
  status.recorded = recorded;
  return status;
}

class DiagnosticsFeatureTest : public ::testing::Test {
 protected:
  // The feature calls these closures from its effects' threads, so every closure that touches
  // fixture fields does so under the mutex.
  DiagnosticsFeatureTest() {
    dependencies->clock = clock;
    dependencies->uuid = UUIDGenerator::incrementing();
    auto& client = dependencies->diagnosticsClient;
    client.status = [this] {
      std::lock_guard lock(mutex);
      return current;
    };
    client.setMode = [this](DiagnosticMode mode) {
      std::lock_guard lock(mutex);
      current.mode = mode;
    };
    // Records the requested range, then blocks in exports until the test answers that call.
    client.exportBundle = [this](DiagnosticRange range) {
      {
        std::lock_guard lock(mutex);
        ranges.push_back(range);
      }
      return exports();
    };
    // Blocks in saves until the test answers; returning nullopt means no destination was chosen.
    client.save = [this](const DiagnosticExport&) { return saves(); };
    client.discard = [this](const DiagnosticExport& discarded) {
      {
        std::lock_guard lock(mutex);
        discards.push_back(discarded);
      }
      // Wakes discarded(), which waits for discards made from effect threads.
      changed.notify_all();
    };
  }

  DF feature() const { return DF(dependencies); }

  void setStatus(const DiagnosticStatus& status) {
    std::lock_guard lock(mutex);
    current = status;
  }
  // Waits until `count` bundles were discarded, and returns them.
  std::vector<DiagnosticExport> discarded(std::size_t count) {
    std::unique_lock lock(mutex);
    // After 5 s this returns whatever is there; a missing discard then shows up as a failed
    // comparison instead of a hang.
    changed.wait_for(lock, 5s, [&] { return discards.size() >= count; });
    return discards;
  }

  // Exports `number` into a store that is idle: phase ready with it.
  void exportBundle(TestStore<DF>& store, int number, std::uint8_t id) {
    store.send(DF::ExportTapped{}, [&](S& state) {
      state.phase = Phase::exporting;
      state.artifact.reset();
      state.error.reset();
      state.requestID = request(id);
    });
    // Assumes every earlier identifier went to an export: with id 1, the second export call is the
    // one answered.
    exports.call(static_cast<std::size_t>(id) + 1).succeed(bundle(number));
    store.receive<DF::ExportFinished>([&](S& state) {
      state.phase = Phase::ready;
      state.artifact = bundle(number);
    });
    // A finished export is always followed by a status read, which brings no state change here.
    store.receive<DF::StatusLoaded>();
  }

  FailOnIssues failOnIssues;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<Dependencies> dependencies = std::make_shared<Dependencies>();
  // These make the export and save effects wait until a test answers them.
  Calls<DiagnosticExport> exports;
  Calls<std::optional<std::filesystem::path>> saves;

  std::mutex mutex;
  std::condition_variable changed;
  // The status that client.status returns; setStatus replaces it.
  DiagnosticStatus current = S::initialStatus();
  std::vector<DiagnosticRange> ranges;
  std::vector<DiagnosticExport> discards;
};

TEST(DiagnosticsState, StartsStandardAndEmptyWithStorageAvailable) {
  const S state;
  EXPECT_EQ(state.status.mode, DiagnosticMode::standard);
  EXPECT_FALSE(state.status.expiresAt.has_value());
  EXPECT_EQ(state.status.recorded, 0u);
  EXPECT_EQ(state.status.dropped, 0u);
  EXPECT_EQ(state.status.pending, 0);
  EXPECT_EQ(state.status.storedBytes, 0);
  EXPECT_TRUE(state.status.storageAvailable);
  EXPECT_EQ(state.range, DiagnosticRange::recent);
  EXPECT_EQ(state.phase, Phase::idle);
  // No artifact, error or request identifier is set.
  EXPECT_FALSE(state.artifact || state.error || state.requestID);
  EXPECT_FALSE(state.isBusy());
}

TEST(DiagnosticsState, EveryExportErrorHasItsMessage) {
  const std::vector<std::pair<DiagnosticExportError, std::string>> cases{
      {DiagnosticExportError::busy(), "上一份诊断仍在收尾，请稍后重试。"},
      {DiagnosticExportError::timedOut(), "生成诊断包超时，请缩小时间范围后重试。"},
      {DiagnosticExportError::storage(), "诊断文件暂不可用，请检查可用空间后重试。"},
      {DiagnosticExportError::tooLarge(), "诊断包超过容量限制，请缩小时间范围后重试。"},
  };
  // Compares each error with the text that DF::message gives for it.
  for (const auto& [error, message] : cases) EXPECT_EQ(DF::message(error), message);
}

TEST_F(DiagnosticsFeatureTest, OnePollPerTaskKeptByCancelStoppedByDismissed) {
  TestStore store(S{}, feature(), {.clock = clock});
  setStatus(statusNumber(1));
  // Task reads the status once at once, then again after each second of the test clock.
  store.send(DF::Task{});
  store.receive<DF::StatusLoaded>([](S& state) { state.status = statusNumber(1); });
  setStatus(statusNumber(2));
  clock->advance(1s);
  store.receive<DF::StatusLoaded>([](S& state) { state.status = statusNumber(2); });

  // A second task replaces the poll: read at once, then one read a second.
  setStatus(statusNumber(3));
  store.send(DF::Task{});
  store.receive<DF::StatusLoaded>([](S& state) { state.status = statusNumber(3); });
  // Without this wait, the advance could happen before the new poll sleeps, and the read of status
  // 4 would not follow.
  ASSERT_TRUE(clock->waitForSleepers(1));
  setStatus(statusNumber(4));
  clock->advance(1s);
  store.receive<DF::StatusLoaded>([](S& state) { state.status = statusNumber(4); });

  // Cancelling the work keeps the poll.
  store.send(DF::CancelTapped{}, [](S& state) { state.phase = Phase::cancelled; });
  setStatus(statusNumber(5));
  clock->advance(1s);
  store.receive<DF::StatusLoaded>([](S& state) { state.status = statusNumber(5); });

  // Dismissed ends the poll: after 5 more seconds nothing is received and no effect is left
  // sleeping.
  store.send(DF::Dismissed{});
  clock->advance(5s);
  store.finish();  // no further read, nothing running
  EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST_F(DiagnosticsFeatureTest, AModeShowsAtOnceAndTheNextReadReplacesTheWholeStatus) {
  TestStore store(S{}, feature(), {.clock = clock});
  DiagnosticStatus runtime = statusNumber(7);
  runtime.expiresAt = std::chrono::system_clock::time_point(1'700'000'000s);
  setStatus(runtime);
  store.send(DF::ModeChanged{DiagnosticMode::detailed},
             [](S& state) { state.status.mode = DiagnosticMode::detailed; });
  runtime.mode = DiagnosticMode::detailed;
  store.receive<DF::StatusLoaded>([&](S& state) { state.status = runtime; });

  // Also while an export runs.
  store.send(DF::ExportTapped{}, [](S& state) {
    state.phase = Phase::exporting;
    state.requestID = request(0);
  });
  store.send(DF::ModeChanged{DiagnosticMode::off},
             [](S& state) { state.status.mode = DiagnosticMode::off; });
  runtime.mode = DiagnosticMode::off;
  // No change is expected: state already holds the runtime status with mode off.
  store.receive<DF::StatusLoaded>();
  store.send(DF::CancelTapped{}, [](S& state) {
    state.phase = Phase::cancelled;
    // Cancelling a running export also clears requestID, unlike cancelling while idle.
    state.requestID.reset();
  });
  store.finish();
}

TEST_F(DiagnosticsFeatureTest, ABundleIsExportedSavedAndThenDeleted) {
  TestStore store(S{}, feature(), {.clock = clock});
  store.send(DF::RangeChanged{DiagnosticRange::day},
             [](S& state) { state.range = DiagnosticRange::day; });
  exportBundle(store, 1, 0);
  // The export receives the range that RangeChanged set.
  EXPECT_EQ(ranges, std::vector<DiagnosticRange>{DiagnosticRange::day});

  store.send(DF::SaveTapped{}, [](S& state) {
    state.phase = Phase::saving;
    state.requestID = request(1);
  });
  saves.call(1).succeed(std::filesystem::path("/home/ann/ORVANE-诊断.orvanediag.zip"));
  // The window can say where the archive went.
  store.receive<DF::SaveFinished>([](S& state) {
    state.phase = Phase::saved;
    state.artifact.reset();
    state.savedTo = "/home/ann/ORVANE-诊断.orvanediag.zip";
  });
  store.finish();
  // After the save, the exported bundle is discarded exactly once.
  EXPECT_EQ(discarded(1), std::vector<DiagnosticExport>{bundle(1)});
}

TEST_F(DiagnosticsFeatureTest, NothingNewStartsWhileBusy) {
  TestStore store(S{}, feature(), {.clock = clock});
  store.send(DF::ExportTapped{}, [](S& state) {
    state.phase = Phase::exporting;
    state.requestID = request(0);
  });
  // While exporting, these three actions change nothing and start no call.
  store.send(DF::ExportTapped{});
  store.send(DF::RangeChanged{DiagnosticRange::day});
  store.send(DF::SaveTapped{});
  exports.call(1).succeed(bundle(1));
  store.receive<DF::ExportFinished>([](S& state) {
    state.phase = Phase::ready;
    state.artifact = bundle(1);
  });
  store.receive<DF::StatusLoaded>();

  store.send(DF::SaveTapped{}, [](S& state) {
    state.phase = Phase::saving;
    state.requestID = request(1);
  });
  // While saving, these are ignored in the same way.
  store.send(DF::ExportTapped{});
  store.send(DF::SaveTapped{});
  store.send(DF::RangeChanged{DiagnosticRange::currentRun});
  saves.call(1).succeed(std::nullopt);
  // No destination chosen: ready again, the bundle kept, no message.
  store.receive<DF::SaveFinished>([](S& state) { state.phase = Phase::ready; });
  store.finish();
  // Exactly one export and one save took place, despite the repeated taps.
  EXPECT_EQ(exports.count(), 1u);
  EXPECT_EQ(saves.count(), 1u);
  EXPECT_TRUE(discards.empty());
}

TEST_F(DiagnosticsFeatureTest, StaleResultsChangeNothingAndTheirBundlesAreDeleted) {
  TestStore store(S{}, feature(), {.clock = clock});
  // Idle: any export result is stale.
  store.send(DF::ExportFinished{request(9), bundle(9)});
  EXPECT_EQ(discarded(1).back(), bundle(9));
  // Error and save results have no bundle to discard, so they are simply dropped.
  store.send(DF::ExportFinished{request(9), DiagnosticExportError::busy()});
  store.send(DF::SaveFinished{request(9), std::filesystem::path("/stale")});

  exportBundle(store, 1, 0);
  // Ready: an export result of the current request arrives too late.
  store.send(DF::ExportFinished{request(0), bundle(2)});
  EXPECT_EQ(discarded(2).back(), bundle(2));

  store.send(DF::SaveTapped{}, [](S& state) {
    state.phase = Phase::saving;
    state.requestID = request(1);
  });
  // Saving: a result of another request, and an export result.
  store.send(DF::SaveFinished{request(0), std::filesystem::path("/stale")});
  store.send(DF::SaveFinished{request(0), DiagnosticExportError::storage()});
  store.send(DF::ExportFinished{request(1), bundle(3)});
  EXPECT_EQ(discarded(3).back(), bundle(3));

  // A failed save returns to ready with the error's message and keeps the artifact.
  saves.call(1).fail(std::make_exception_ptr(DiagnosticExportError::tooLarge()));
  store.receive<DF::SaveFinished>([](S& state) {
    state.phase = Phase::ready;
    state.error = "诊断包超过容量限制，请缩小时间范围后重试。";
  });
  // The error stays through a later successful save.
  store.send(DF::SaveTapped{}, [](S& state) {
    state.phase = Phase::saving;
    state.requestID = request(2);
  });
  saves.call(2).succeed(std::filesystem::path("/media/usb/a.orvanediag.zip"));
  store.receive<DF::SaveFinished>([](S& state) {
    state.phase = Phase::saved;
    state.artifact.reset();
    state.savedTo = "/media/usb/a.orvanediag.zip";
  });
  store.finish();
  // The fourth discard is bundle(1), deleted after its successful save.
  EXPECT_EQ(discarded(4).back(), bundle(1));
}

TEST_F(DiagnosticsFeatureTest, EveryExportOrSaveErrorMapsToItsMessage) {
  struct Case {
    std::exception_ptr thrown;
    DiagnosticExportError expected;
  };
  const std::vector<Case> cases{
      {std::make_exception_ptr(DiagnosticExportError::busy()), DiagnosticExportError::busy()},
      {std::make_exception_ptr(DiagnosticExportError::timedOut()),
       DiagnosticExportError::timedOut()},
      {std::make_exception_ptr(DiagnosticExportError::storage()), DiagnosticExportError::storage()},
      {std::make_exception_ptr(DiagnosticExportError::tooLarge()),
       DiagnosticExportError::tooLarge()},
      // Not the runtime's own errors: storage.
      {std::make_exception_ptr(std::runtime_error("disk on fire")),
       DiagnosticExportError::storage()},
      // A cancellation this effect did not ask for is a failure too.
      {std::make_exception_ptr(CancellationError{}), DiagnosticExportError::storage()},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(index);
    const Case& given = cases[index];
    Calls<DiagnosticExport> failingExports;
    Calls<std::optional<std::filesystem::path>> failingSaves;
    // The closures refer to this iteration's Calls; both stores are finished before those objects
    // go out of scope.
    dependencies->diagnosticsClient.exportBundle = [&](DiagnosticRange) {
      return failingExports();
    };
    dependencies->diagnosticsClient.save = [&](const DiagnosticExport&) { return failingSaves(); };
    // A fresh generator makes each iteration's export start at request(0).
    dependencies->uuid = UUIDGenerator::incrementing();
    const std::string message = DF::message(given.expected);

    TestStore store(S{}, feature(), {.clock = clock});
    store.send(DF::ExportTapped{}, [](S& state) {
      state.phase = Phase::exporting;
      state.requestID = request(0);
    });
    failingExports.call(1).fail(given.thrown);
    store.receive<DF::ExportFinished>(
        [&](const DF::ExportFinished& finished) {
          // Only the ExportFinished that carries the expected error is accepted.
          return finished.result ==
                 std::variant<DiagnosticExport, DiagnosticExportError>(given.expected);
        },
        [&](S& state) {
          state.phase = Phase::failed;
          state.error = message;
        });
    store.receive<DF::StatusLoaded>();

    // The same for a save.
    S ready;
    ready.phase = Phase::ready;
    ready.artifact = bundle(1);
    // The second store shares the dependencies and their generator, so its SaveTapped draws
    // request(1) after the first store's request(0).
    TestStore saving(ready, feature(), {.clock = clock});
    saving.send(DF::SaveTapped{}, [](S& state) {
      state.phase = Phase::saving;
      state.requestID = request(1);
    });
    failingSaves.call(1).fail(given.thrown);
    saving.receive<DF::SaveFinished>([&](S& state) {
      state.phase = Phase::ready;
      state.error = message;
    });
    store.finish();
    saving.finish();
  }
}

TEST_F(DiagnosticsFeatureTest, ANewExportDeletesTheUnsavedBundleFirst) {
  TestStore store(S{}, feature(), {.clock = clock});
  exportBundle(store, 1, 0);
  // Starting the second export first discards the unsaved bundle(1).
  exportBundle(store, 2, 1);
  EXPECT_EQ(discarded(1), std::vector<DiagnosticExport>{bundle(1)});
  store.send(DF::Dismissed{}, [](S& state) {
    state.phase = Phase::cancelled;
    state.artifact.reset();
    state.requestID.reset();
  });
  store.finish();
  // Dismissing while ready deletes the unsaved bundle(2) as well.
  EXPECT_EQ(discarded(2), (std::vector<DiagnosticExport>{bundle(1), bundle(2)}));
}

TEST_F(DiagnosticsFeatureTest, CancellingIdleOnlyMarksTheFlowCancelled) {
  TestStore store(S{}, feature(), {.clock = clock});
  store.send(DF::CancelTapped{}, [](S& state) { state.phase = Phase::cancelled; });
  store.finish();
  // Cancelling while idle discards nothing.
  EXPECT_TRUE(discards.empty());
}

TEST_F(DiagnosticsFeatureTest, ACancelledExportSendsNothingAndLeavesNoBundleBehind) {
  // The runtime finishes the bundle although the export was cancelled.
  Calls<DiagnosticExport> stubborn(false);
  dependencies->diagnosticsClient.exportBundle = [&](DiagnosticRange) { return stubborn(); };
  TestStore store(S{}, feature(), {.clock = clock});
  store.send(DF::ExportTapped{}, [](S& state) {
    state.phase = Phase::exporting;
    state.requestID = request(0);
  });
  auto pending = stubborn.call(1);
  store.send(DF::CancelTapped{}, [](S& state) {
    state.phase = Phase::cancelled;
    state.requestID.reset();
  });
  // The cancelled effect still receives bundle(4); it sends no action and deletes the bundle.
  pending.succeed(bundle(4));
  EXPECT_EQ(discarded(1), std::vector<DiagnosticExport>{bundle(4)});

  // One that honours its cancellation just ends.
  dependencies->diagnosticsClient.exportBundle = [&](DiagnosticRange) { return exports(); };
  store.send(DF::ExportTapped{}, [](S& state) {
    state.phase = Phase::exporting;
    state.requestID = request(1);
  });
  // The export call is still pending when Dismissed cancels it.
  ASSERT_EQ(exports.call(1).isResolved(), false);
  store.send(DF::Dismissed{}, [](S& state) {
    state.phase = Phase::cancelled;
    state.requestID.reset();
  });
  store.finish();  // nothing delivered, nothing running
  // The export that honoured its cancellation returned no bundle, so only bundle(4) was ever
  // discarded.
  EXPECT_EQ(discards.size(), 1u);
}

}  // namespace
}  // namespace orvane::testing::diagnostics
