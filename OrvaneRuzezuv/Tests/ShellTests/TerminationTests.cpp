/*
 * Drives Termination through a fixture whose hooks record their calls. A request refuses further
 * firmware writes first, then either defers while a write runs or stops services. It then flushes
 * diagnostics off the test thread and posts the finish to the main thread. A watchdog armed only
 * once the tear-down starts calls expire if the flush outlasts its deadline. completeNow runs the
 * tear-down synchronously, and requests after the first add nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneFeatures/Support/ManualMainThread.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Shell/Termination.hpp"

namespace orvane {
namespace {

using Cause = Termination::Cause;
using Phase = Termination::Phase;
using testing::eventually;

// A termination whose hooks count their calls, whose flush waits until the
// test lets it go, and whose deadline passes when the test says so.
class TerminationTest : public ::testing::Test {
 protected:
  // Releasing the flush and cancelling the deadline lets a flush or watchdog still waiting in
  // another thread return before the fixture's members are destroyed; the cancel makes the
  // watchdog return false, so no expiry follows.
  ~TerminationTest() override {
    flushGate.succeed();
    deadlineGate.cancel();
  }

  // With withFlush false, flushDiagnostics stays null, and the finish then happens inside request
  // itself.
  Termination make(bool withFlush = true) {
    Termination::Hooks hooks{
        .stopServices = [this] { events.push_back("stop"); },
        .flushDiagnostics = nullptr,
        .refuseFirmwareWrites = [this] { ++refusals; },
        .isFirmwareWriting =
            [this] {
              // Records whether isFirmwareWriting was ever asked while refusals was still zero, so
              // a test can require the refusal to come first.
              askedBeforeRefusal = askedBeforeRefusal || refusals == 0;
              return firmwareWriting;
            },
        .deferralChanged =
            [this](bool waiting) { events.push_back(waiting ? "deferred" : "resumed"); },
        .finish = [this] { events.push_back("finish"); },
        .expire = [this] { ++expirations; },
    };
    if (withFlush) {
      hooks.flushDiagnostics = [this] {
        ++flushes;
        auto gate = flushGate;
        // The flush blocks here until the test calls flushGate.succeed().
        gate.wait();
      };
    }
    // The watchdog counts its arming, returns true when deadlineGate succeeds, meaning the
    // deadline passed, and false when its stop token cancels the wait.
    return Termination(std::move(hooks), mainThread.poster(), [this](std::stop_token stop) {
      ++armed;
      try {
        auto gate = deadlineGate;
        gate.wait(stop);
        return true;
      } catch (const CancellationError&) {
        return false;
      }
    });
  }

  // Lets the flush end and runs what it posted.
  void completeFlush(Termination& termination) {
    flushGate.succeed();
    // Posted main-thread work runs until the phase reaches finished; never reaching it fails the
    // test.
    ASSERT_TRUE(mainThread.runUntil([&] { return termination.phase() == Phase::finished; }));
  }

  ManualMainThread mainThread;
  Reply<void> flushGate;
  Reply<void> deadlineGate;
  std::vector<std::string> events;
  // These counters are atomic because the flush and watchdog threads change them.
  std::atomic<int> flushes{0};
  std::atomic<int> armed{0};
  std::atomic<int> expirations{0};
  // Tests flip this before calling firmwareActivityChanged, which reads it through
  // isFirmwareWriting.
  bool firmwareWriting = false;
  int refusals = 0;
  bool askedBeforeRefusal = false;
};

using Events = std::vector<std::string>;

TEST_F(TerminationTest, StopsThenFlushesThenFinishesOnce) {
  Termination termination = make();
  termination.request(Cause::quit);
  EXPECT_EQ(termination.phase(), Phase::stopping);
  EXPECT_EQ(events, Events{"stop"});
  ASSERT_TRUE(eventually([&] { return flushes == 1; }));
  // A second request during the flush adds no event and no second flush.
  termination.request(Cause::quit);  // the second quit while the flush runs
  EXPECT_EQ(events, Events{"stop"});
  completeFlush(termination);
  // After the finish, a further request posts nothing, so runAll leaves just stop and finish.
  termination.request(Cause::quit);  // and one after it finished
  mainThread.runAll();
  EXPECT_EQ(events, (Events{"stop", "finish"}));
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(expirations, 0);
}

TEST_F(TerminationTest, ASignalTakesTheSamePathAsQuit) {
  Termination termination = make();
  termination.request(Cause::signal);
  termination.request(Cause::quit);
  completeFlush(termination);
  EXPECT_EQ(events, (Events{"stop", "finish"}));
  EXPECT_EQ(flushes, 1);
  // The first cause given is kept, though quit followed.
  EXPECT_EQ(termination.cause(), Cause::signal);
}

TEST_F(TerminationTest, FinishesAtOnceWithoutAFlush) {
  Termination termination = make(false);
  termination.request(Cause::quit);
  // Without a flush hook nothing is posted: finish has already run when request returns.
  EXPECT_EQ(termination.phase(), Phase::finished);
  EXPECT_EQ(events, (Events{"stop", "finish"}));
}

TEST_F(TerminationTest, EndsTheProcessWhenTheFlushOutlastsTheDeadline) {
  Termination termination = make();
  EXPECT_EQ(armed, 0);  // nothing runs against a deadline before a request
  termination.request(Cause::signal);
  ASSERT_TRUE(eventually([&] { return armed == 1 && flushes == 1; }));
  // The deadline passes while the flush still blocks: expire runs once and finish never does.
  deadlineGate.succeed();  // the flush still hangs
  ASSERT_TRUE(eventually([&] { return expirations == 1; }));
  EXPECT_EQ(events, Events{"stop"});
  flushGate.succeed();  // so that the test's own tear-down ends
}

TEST_F(TerminationTest, TheWatchdogIsDisarmedWhenTheTerminationEndsInTime) {
  {
    Termination termination = make();
    termination.request(Cause::quit);
    completeFlush(termination);
  }
  // Letting the deadline pass after the termination was destroyed calls no expire, so its end
  // disarmed the watchdog.
  deadlineGate.succeed();
  EXPECT_EQ(expirations, 0);
}

TEST_F(TerminationTest, WaitsForAFirmwareWriteToEnd) {
  Termination termination = make();
  firmwareWriting = true;
  termination.request(Cause::quit);
  termination.request(Cause::signal);
  // While a write runs, both requests only defer: deferralChanged(true) fires once, and neither
  // stop nor the watchdog starts.
  EXPECT_EQ(termination.phase(), Phase::deferred);
  EXPECT_EQ(events, Events{"deferred"});
  EXPECT_EQ(armed, 0);  // a flash may take long; the deadline is the tear-down's

  termination.firmwareActivityChanged();  // still writing
  EXPECT_EQ(events, Events{"deferred"});

  firmwareWriting = false;
  termination.firmwareActivityChanged();
  // Once the write has ended, the same call resumes and stops services straight away.
  EXPECT_EQ(events, (Events{"deferred", "resumed", "stop"}));
  completeFlush(termination);
  EXPECT_EQ(events, (Events{"deferred", "resumed", "stop", "finish"}));
  EXPECT_EQ(flushes, 1);
}

// A write is admitted before the refusal (and waited for) or not at all: the
// refusal comes first, once, whether the request waits or not.
TEST_F(TerminationTest, RefusesFurtherFirmwareWritesBeforeItAsksWhetherOneRuns) {
  for (const bool writing : {true, false}) {
    SCOPED_TRACE(writing ? "a write runs" : "no write runs");
    refusals = 0;
    firmwareWriting = writing;
    Termination termination = make();
    EXPECT_EQ(refusals, 0);
    termination.request(Cause::quit);
    termination.request(Cause::signal);
    termination.firmwareActivityChanged();
    // The refusal happens once, whether the requests waited for a write or not.
    EXPECT_EQ(refusals, 1);
    EXPECT_FALSE(askedBeforeRefusal);
    firmwareWriting = false;
    termination.firmwareActivityChanged();
    completeFlush(termination);
    EXPECT_EQ(refusals, 1);
  }
}

TEST_F(TerminationTest, AFirmwareWriteAfterTheStopChangesNothing) {
  Termination termination = make();
  termination.request(Cause::quit);
  firmwareWriting = true;
  // A write that starts after the stop does not defer anything.
  termination.firmwareActivityChanged();
  completeFlush(termination);
  EXPECT_EQ(events, (Events{"stop", "finish"}));
}

TEST_F(TerminationTest, CompletesSynchronouslyWhenTheLoopEndedWithoutARequest) {
  Termination termination = make();
  flushGate.succeed();
  // completeNow runs the refusal, stop and flush synchronously and reaches finished without
  // calling finish; later completeNow or request calls add nothing.
  termination.completeNow();
  EXPECT_EQ(termination.phase(), Phase::finished);
  EXPECT_EQ(events, Events{"stop"});
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(refusals, 1);
  termination.completeNow();
  termination.request(Cause::quit);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(events, Events{"stop"});
}

TEST_F(TerminationTest, CompletingAfterARequestWaitsForItsFlushOnly) {
  Termination termination = make();
  termination.request(Cause::quit);
  ASSERT_TRUE(eventually([&] { return flushes == 1; }));
  flushGate.succeed();
  // After a request whose flush has ended, completeNow neither flushes again nor runs the posted
  // finish.
  termination.completeNow();
  EXPECT_EQ(events, Events{"stop"});
  EXPECT_EQ(flushes, 1);
  mainThread.runAll();  // the posted finish of a completed termination is dropped
}

}  // namespace
}  // namespace orvane
