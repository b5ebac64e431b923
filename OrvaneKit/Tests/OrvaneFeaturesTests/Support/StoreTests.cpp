/*
 * Tests the live Store, with its main thread simulated by ManualMainThread. Actions a test sends
 * are processed at once. Actions from effect bodies are posted to the main thread and processed
 * only when the test turns it. The tests cover order, observers, task handles, senders on several
 * threads, shutdown, and sends from the wrong thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/ManualMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "Support/RuntimeTestFixture.hpp"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// Several threads of one effect send at once.
struct FanOutFeature {
  struct State {
    int hits = 0;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Go {
    int threads = 0;
    int each = 0;
  };
  struct Hit {};
  using Action = std::variant<Go, Hit>;

  Effect<Action> reduce(State& state, const Action& action) {
    if (const auto* go = std::get_if<Go>(&action)) {
      // `go` is copied because the action reference does not outlive reduce.
      return Effect<Action>::run([go = *go](Send<Action> send, std::stop_token) {
        // jthreads join when the vector is destroyed at the end of the body, so the body does not
        // return while they send, and capturing `send` by reference stays valid.
        std::vector<std::jthread> senders;
        for (int thread = 0; thread < go.threads; ++thread) {
          senders.emplace_back([&send, each = go.each] {
            for (int hit = 0; hit < each; ++hit) send(Hit{});
          });
        }
      });
    }
    // Any action other than Go is a Hit.
    ++state.hits;
    return {};
  }
};

class StoreTest : public RuntimeTest {
 protected:
  ManualMainThread main;
  // Posts main-thread work to `main`, so nothing from an effect is processed until the test runs
  // it.
  Store<J> store{J::State{}, jobs(), StoreOptions{main.poster(), nullptr}};

  static std::vector<std::string> numbers(int count) {
    std::vector<std::string> list;
    for (int number = 1; number <= count; ++number) list.push_back(std::to_string(number));
    return list;
  }
};

TEST_F(StoreTest, DeliversWhatABodySendsInOrderOnTheMainThread) {
  int changes = 0;
  const Observation observation = store.observe([&] { ++changes; });
  store.send(J::Stream{50});
  EXPECT_TRUE(store.state().log.empty());  // nothing before the main thread turns
  ASSERT_TRUE(main.runUntil([&] { return store.state().log.size() == 50; }));
  EXPECT_EQ(store.state().log, numbers(50));
  // Each of the 50 notes changed the state, so the observer ran 50 times.
  EXPECT_EQ(changes, 50);
}

TEST_F(StoreTest, ActionsSentAtOnceComeBeforeWhatIsQueued) {
  store.send(J::Stream{1});
  // Note "1" is posted but not yet processed.
  ASSERT_TRUE(main.waitForWork(Deadline::after(5s)));  // Note "1" waits on the main thread
  store.send(J::Burst{});
  // Burst's sends, Nested's included, are processed during the send call, ahead of the queued
  // note.
  EXPECT_EQ(store.state().log, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(main.runUntil([&] { return store.state().log.size() == 4; }));
  // The queued note runs only when the main thread turns, after "a", "b", "c".
  EXPECT_EQ(store.state().log.back(), "1");
}

TEST_F(StoreTest, ObserversHearOnlyOfActionsThatChangedTheState) {
  std::vector<std::vector<std::string>> seen;
  Observation observation = store.observe([&] { seen.push_back(store.state().log); });
  store.send(J::Note{"x"});
  store.send(J::Start{1, 1});  // starts a job, changes nothing
  store.send(J::Note{"y"});
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"x"}, {"x", "y"}}));
  // After end() the observer is no longer called.
  observation.end();
  store.send(J::Note{"z"});
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(StoreTest, AHandleRunsUntilItsEffectsHaveFinishedOnTheMainThread) {
  const TaskHandle handle = store.send(J::Start{1, 1});
  // The job is asleep on the clock, so its effect is still running.
  EXPECT_TRUE(handle.isRunning());
  // A plain Store gives effects no timeline: the job must be asleep before
  // the clock moves.
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(1s);
  ASSERT_TRUE(main.runUntil([&] { return !handle.isRunning(); }));
  EXPECT_EQ(store.state().log, std::vector<std::string>{"done 1"});
}

TEST_F(StoreTest, EveryThreadOfAnEffectMaySend) {
  Store<FanOutFeature> fanOut(FanOutFeature::State{}, FanOutFeature{},
                              StoreOptions{main.poster(), nullptr});
  fanOut.send(FanOutFeature::Go{4, 100});
  // Four threads sending 100 each give 400 hits, none lost.
  EXPECT_TRUE(main.runUntil([&] { return fanOut.state().hits == 400; }));
}

TEST_F(StoreTest, ShuttingDownCancelsAndWaitsForEffectsAndRefusesActions) {
  store.send(J::Start{1, 60});
  ASSERT_TRUE(probe->waitFor("started 1"));
  const auto view = store.view();
  // Cancels the sleeping job and waits for its body to return.
  store.shutdown();
  EXPECT_TRUE(probe->contains("cancelled 1"));  // the body had returned
  // Views of a shut-down store report no state.
  EXPECT_FALSE(view->isPresent());

  IssueRecorder issues;
  // A late action is refused and reported as an issue that names its type.
  view->send(J::Note{"late"});
  EXPECT_EQ(
      countContaining(issues.take(),
                      "An action reached a store that has shut down: testing::JobsFeature::Note"),
      1u);
  // Nothing was queued for the late action, so the log stays empty.
  main.runAll();
  EXPECT_TRUE(store.state().log.empty());
}

TEST_F(StoreTest, AnActionSentOffTheMainThreadIsReportedAndProcessedOnIt) {
  IssueRecorder issues;
  // A send from another thread is reported, then posted to the main thread rather than processed
  // there.
  std::thread([&] { store.send(J::Note{"x"}); }).join();
  EXPECT_EQ(countContaining(issues.take(), "off its main thread"), 1u);
  // Not processed until the main thread runs.
  EXPECT_TRUE(store.state().log.empty());
  main.runAll();
  EXPECT_EQ(store.state().log, std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace orvane::testing
