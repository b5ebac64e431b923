/*
 * Checks that TestStore reports each kind of misuse as an issue text instead of passing silently:
 * a state that differs from the one stated, delivered actions never received, effects still
 * running at the end, receives that do not match, and sends made before receiving what was
 * delivered. Each test opens an IssueRecorder, runs a store inside an inner scope so that the
 * store is destroyed before `issues.take()` collects the texts, and then matches parts of those
 * texts. The features `J` and `P`, their options, the clock and the probe come from the
 * RuntimeTest fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Support/RuntimeTestFixture.hpp"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

class TestStoreTest : public RuntimeTest {
 protected:
  // The failures below wait for effects that never come: no need to wait long.
  TestStore<J>::Options shortOptions() const { return {.timeout = 200ms, .clock = clock}; }

  // True when any issue contains `part` as a substring; an empty list gives false.
  static bool has(const std::vector<std::string>& issues, const std::string& part) {
    for (const auto& issue : issues) {
      if (issue.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(TestStoreTest, AnUnstatedOrWrongChangeIsReportedWithBothStates) {
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    // A send without a closure states that nothing changes, but the log gains "x", so this send is
    // reported too.
    store.send(J::Note{"x"});
    store.send(J::Note{"y"}, [](J::State& state) { state.log = {"x", "z"}; });
  }
  const auto reported = issues.take();
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_TRUE(has(reported, "The state after testing::JobsFeature::Note differs"));
  // The state has JSON: the differing lines are marked.
  EXPECT_NE(reported[0].find("+     \"x\""), std::string::npos) << reported[0];
  EXPECT_NE(reported[1].find("-     \"z\""), std::string::npos) << reported[1];
  EXPECT_NE(reported[1].find("+     \"y\""), std::string::npos) << reported[1];
}

TEST_F(TestStoreTest, AStateWithoutADescriptionIsStillReportedAsDifferent) {
  IssueRecorder issues;
  {
    // P's state has no JSON, so the report cannot diff it and asks for `to_json` instead.
    TestStore<P> store(P::State{}, parent(), parentOptions());
    store.send(P::Left{J::Note{"x"}});
  }
  EXPECT_EQ(
      countContaining(issues.take(),
                      "The state after testing::ParentFeature::Left(testing::JobsFeature::Note) "
                      "differs from the expected state (give the state to_json"),
      1u);
}

TEST_F(TestStoreTest, ADeliveredActionThatIsNotReceivedIsReported) {
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    store.send(J::Start{1, 0});
    store.finish();
  }
  const auto reported = issues.take();
  EXPECT_EQ(countContaining(reported,
                            "1 delivered action(s) were not received: testing::JobsFeature::Done"),
            1u);
  // Exactly one issue: sending Start with no closure raised none of its own.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(TestStoreTest, TheDestructorFinishesWhenTheTestDidNot) {
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    // No finish call here: the destructor finishes and reports the four actions left unreceived.
    store.send(J::Burst{});
  }
  EXPECT_EQ(countContaining(issues.take(), "4 delivered action(s) were not received"), 1u);
}

TEST_F(TestStoreTest, AnEffectStillRunningAtTheEndIsReportedAndThenCancelled) {
  IssueRecorder issues;
  {
    // The short timeout bounds how long finish waits for the long-running effect before reporting
    // it.
    TestStore<J> store(J::State{}, jobs(), shortOptions());
    store.send(J::Start{1, 60});
    store.finish();
  }
  EXPECT_EQ(countContaining(issues.take(),
                            "1 effect(s) still running at the end of the test, started by: "
                            "testing::JobsFeature::Start"),
            1u);
  // The probe's line shows the effect was cancelled after it was reported.
  EXPECT_TRUE(probe->contains("cancelled 1"));
}

TEST_F(TestStoreTest, AReceiveThatDoesNotMatchIsReported) {
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), shortOptions());
    store.send(J::Burst{});
    store.receive<J::Nested>();  // the first is Note "a"
    store.receive<J::Nested>();
    store.receive<J::Note>([](const J::Note& note) { return note.text == "a"; });  // it is "b"
    store.receive<J::Note>([](J::State& state) { state.log = {"a", "b", "c"}; });
    store.receive<J::Done>();  // nothing else comes
  }
  const auto reported = issues.take();
  // Three issues, not four: the second Nested receive and the state-asserting Note receive pass,
  // so a receive that fails still takes the action it looked at.
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_TRUE(has(reported,
                  "Expected to receive testing::JobsFeature::Nested, but received "
                  "testing::JobsFeature::Note"));
  EXPECT_TRUE(has(reported, "Received testing::JobsFeature::Note, which does not match"));
  EXPECT_TRUE(has(reported, "Expected to receive testing::JobsFeature::Done, but nothing arrived"));
}

TEST_F(TestStoreTest, SendingBeforeReceivingWhatWasDeliveredIsReported) {
  IssueRecorder issues;
  {
    TestStore<J> store(J::State{}, jobs(), jobsOptions());
    store.send(J::Nested{});
    // Its note was reduced already; only receiving it was missed.
    store.send(J::Note{"x"}, [](J::State& state) { state.log = {"b", "x"}; });
    store.finish();
  }
  const auto reported = issues.take();
  EXPECT_EQ(countContaining(
                reported,
                "Must receive 1 delivered action(s) before sending testing::JobsFeature::Note: "
                "testing::JobsFeature::Note"),
            1u);
  // Only one issue: finish does not report the skipped action a second time.
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace orvane::testing
