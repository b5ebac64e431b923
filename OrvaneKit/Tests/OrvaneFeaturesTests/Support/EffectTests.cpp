/*
 * Checks the effect runtime through TestStore: cancellation by ID within one scope,
 * cancel-in-flight, cancellation by handle, and depth-first delivery of sent actions. It also
 * covers concatenation, polling on the manual clock, the task context a body runs in, and errors a
 * body does not send. Tests start effects by sending actions, wait on the probe for milestones the
 * bodies record and advance the fixture's clock to wake sleeping jobs. They expect each resulting
 * action with receive, whose optional predicate picks the case, then call finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "Support/RuntimeTestFixture.hpp"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

using EffectTest = RuntimeTest;

// note and done build receive predicates that match a Note by its text or a Done by its job
// number.
auto note(std::string text) {
  return [text](const J::Note& received) { return received.text == text; };
}
auto done(int job) {
  return [job](const J::Done& received) { return received.job == job; };
}

TEST_F(EffectTest, CancellationIDsMeetOnlyWithinTheirOwnScope) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  // Three jobs under the same ID: two children of the same type and the parent.
  store.send(P::Left{J::Start{1, 5}});
  store.send(P::Right{J::Start{2, 6}});
  store.send(P::StartOwn{3, 7});

  ASSERT_TRUE(probe->waitFor("started 1"));
  // Cancelling in Left reaches only job 1, although Right's job 2 and the parent's job 3 share its
  // ID.
  store.send(P::Left{J::Cancel{}});
  ASSERT_TRUE(probe->waitFor("cancelled 1"));
  // After 6s job 2 has finished; one more second, 7 in all, finishes the parent's job 3.
  clock->advance(6s);
  store.receive<P::Right>([](P::State& state) { state.right.log = {"done 2"}; });
  clock->advance(1s);
  store.receive<P::OwnDone>([](P::State& state) { state.log = {"own done 3"}; });

  // And the parent's cancellation does not reach its children.
  store.send(P::Left{J::Start{4, 1}});
  store.send(P::StartOwn{5, 1});
  ASSERT_TRUE(probe->waitFor("started own 5"));
  store.send(P::CancelOwn{});
  ASSERT_TRUE(probe->waitFor("cancelled own 5"));
  clock->advance(1s);
  store.receive<P::Left>([](P::State& state) { state.left.log = {"done 4"}; });
  store.finish();
  // The probe records no cancellation for the jobs outside each cancelled scope.
  EXPECT_FALSE(probe->contains("cancelled 2"));
  EXPECT_FALSE(probe->contains("cancelled own 3"));
  EXPECT_FALSE(probe->contains("cancelled 4"));
}

TEST_F(EffectTest, CancelInFlightReplacesTheRunningEffectOfItsID) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  store.send(J::Start{1, 2, true});
  ASSERT_TRUE(probe->waitFor("started 1"));
  // Job 2 carries cancel-in-flight, so starting it cancels the running job 1; only Done 2 arrives,
  // after 2s.
  store.send(J::Start{2, 2, true});
  ASSERT_TRUE(probe->waitFor("cancelled 1"));
  clock->advance(2s);
  store.receive<J::Done>(done(2), [](J::State& state) { state.log = {"done 2"}; });
  store.finish();
}

TEST_F(EffectTest, WithoutCancelInFlightEffectsOfOneIDRunSideBySide) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  // Both jobs share an ID without cancel-in-flight, so job 1 is done after 1s and job 2 after one
  // more second.
  store.send(J::Start{1, 1});
  store.send(J::Start{2, 2});
  clock->advance(1s);
  store.receive<J::Done>(done(1), [](J::State& state) { state.log = {"done 1"}; });
  clock->advance(1s);
  store.receive<J::Done>(done(2), [](J::State& state) { state.log.push_back("done 2"); });
  store.finish();
}

TEST_F(EffectTest, ACancelledEffectSendsNothing) {
  // Three ways to cancel, each on a fresh probe and store: while the job sleeps, by ID after Done
  // was sent, or through the TaskHandle that send returned.
  enum class Cancelled { whileBlocked, byIDAfterItSent, byHandleAfterItSent };
  for (const Cancelled how :
       {Cancelled::whileBlocked, Cancelled::byIDAfterItSent, Cancelled::byHandleAfterItSent}) {
    SCOPED_TRACE(static_cast<int>(how));
    probe = std::make_shared<Probe>();
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    const TaskHandle handle = store.send(J::Start{1, 1});
    ASSERT_TRUE(probe->waitFor("started 1"));
    if (how != Cancelled::whileBlocked) {
      // The job has sent Done; the action waits for the main thread.
      clock->advance(1s);
      ASSERT_TRUE(probe->waitFor("sent 1"));
    }
    if (how == Cancelled::byHandleAfterItSent) {
      // The handle covers the job, so its pending Done is dropped just as with cancellation by ID.
      handle.cancel();
    } else {
      store.send(J::Cancel{});
    }
    // The cancellation milestone is awaited only in the blocked case; in the others the job had
    // already slept and sent Done.
    if (how == Cancelled::whileBlocked) {
      ASSERT_TRUE(probe->waitFor("cancelled 1"));
    }
    store.finish();  // nothing delivered, nothing running
  }
}

TEST_F(EffectTest, SendsAreProcessedDepthFirst) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  store.send(J::Burst{});
  // The order a, Nested, b, c is what depth-first processing yields; Nested itself leaves the
  // state unchanged.
  store.receive<J::Note>(note("a"), [](J::State& state) { state.log = {"a"}; });
  store.receive<J::Nested>();
  store.receive<J::Note>(note("b"), [](J::State& state) { state.log.push_back("b"); });
  store.receive<J::Note>(note("c"), [](J::State& state) { state.log.push_back("c"); });
  store.finish();
}

TEST_F(EffectTest, ConcatenationStartsEachPartAfterThePreviousFinished) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  store.send(J::Chain{});
  ASSERT_TRUE(probe->waitFor("started chain"));
  // Nothing is received until the clock advances 1s; then the three notes come in order.
  clock->advance(1s);
  store.receive<J::Note>(note("first"), [](J::State& state) { state.log = {"first"}; });
  store.receive<J::Note>(note("second"), [](J::State& state) { state.log.push_back("second"); });
  store.receive<J::Note>(note("third"), [](J::State& state) { state.log.push_back("third"); });
  store.finish();
}

TEST_F(EffectTest, CancellingAConcatenationStopsWhatIsLeftOfIt) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  const TaskHandle chain = store.send(J::Chain{});
  ASSERT_TRUE(probe->waitFor("started chain"));
  // Cancelling during the first part leaves the later parts unstarted, and the handle then reports
  // not running.
  chain.cancel();
  ASSERT_TRUE(probe->waitFor("cancelled chain"));
  store.finish();  // neither "second" nor "third"
  EXPECT_FALSE(chain.isRunning());
}

TEST_F(EffectTest, ATaskHandleCoversWhatItsActionStartedTransitivelyAndNothingElse) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  // The relay's worker sends Start{1}, received with no state change; job 1 then counts under the
  // relay's handle.
  const TaskHandle relayed = store.send(J::Relay{1, 5});
  // Start{1} comes from the relay's worker: its job belongs to the handle too.
  store.receive<J::Start>();
  // A separate send gets its own handle, which cancelling relayed does not touch.
  const TaskHandle other = store.send(J::Start{2, 5, false, false});
  EXPECT_TRUE(relayed.isRunning());

  ASSERT_TRUE(probe->waitFor("started 1"));
  relayed.cancel();
  ASSERT_TRUE(probe->waitFor("cancelled 1"));
  // Job 2 still completes after 5s, so the relay's cancel did not reach it.
  clock->advance(5s);
  store.receive<J::Done>(done(2), [](J::State& state) { state.log = {"done 2"}; });
  store.finish();
  EXPECT_FALSE(relayed.isRunning());
  EXPECT_FALSE(other.isRunning());
  EXPECT_FALSE(probe->contains("cancelled 2"));
}

TEST_F(EffectTest, BodiesRunInATaskContextWithTheirStopTokenAndTheirStartersTrace) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  const TraceContext trace = TraceContext::make(std::nullopt, DiagnosticOrigin::configuration);
  {
    // The trace scope closes right after the send, yet the body still reports this trace's ID
    // later, so it runs under its starter's trace.
    TaskContext::TraceScope scope(trace);
    store.send(J::Inspect{});
  }
  // The body sends "bound" first, then the trace ID it saw.
  store.receive<J::Note>(note("bound"), [](J::State& state) { state.log = {"bound"}; });
  store.receive<J::Note>(note(trace.traceID.description()), [&](J::State& state) {
    state.log.push_back(trace.traceID.description());
  });
  store.finish();
}

TEST_F(EffectTest, APollTicksOncePerSecondOfTheClockWithoutLosingATick) {
  TestStore<J> store(J::State{}, jobs(), jobsOptions());
  store.send(J::Poll{});
  // Three seconds at once yield three ticks, none merged.
  clock->advance(3s);
  for (int tick = 1; tick <= 3; ++tick) {
    store.receive<J::Note>(note("tick"), [](J::State& state) { state.log.push_back("tick"); });
  }
  // Advanced again before the poll is back asleep: its next tick still comes.
  clock->advance(1s);
  store.receive<J::Note>(note("tick"), [](J::State& state) { state.log.push_back("tick"); });
  // Cancel stops the poll, so finish finds nothing running.
  store.send(J::Cancel{});
  store.finish();
}

TEST_F(EffectTest, AnErrorABodyDoesNotSendIsReported) {
  // The recorder collects reports so the error is counted instead of failing the test; the store
  // is destroyed before take.
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    store.send(J::Fail{});
    store.finish();
  }
  EXPECT_EQ(countContaining(issues.take(), "did not send as an action: boom"), 1u);
}

}  // namespace
}  // namespace orvane::testing
