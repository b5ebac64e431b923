/*
 * Tests Send::andWait, which blocks an effect body until the store has processed the action and
 * reports whether it was taken. PacedFeature's producer sends numbered items one at a time and
 * records around each send. HolderFeature holds it as a scoped child, to check that the wait
 * survives lifting through the parent. Each test compares the probe's event order or looks for
 * single events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"
#include "Support/FailOnIssues.hpp"
#include "Support/RuntimeTestFeatures.hpp"

namespace orvane::testing {
namespace {

// A producer that hands its items over one at a time with Send::andWait.
struct PacedFeature {
  struct State {
    std::vector<int> items;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Produce {
    int count = 0;
  };
  struct Item {
    int number = 0;
  };
  struct Stop {};
  using Action = std::variant<Produce, Item, Stop>;
  enum class CancelID { produce };

  Effect<Action> reduce(State& state, const Action& action) {
    if (const auto* produce = std::get_if<Produce>(&action)) {
      // The producer runs under CancelID::produce so that Stop can cancel it.
      return Effect<Action>::run(
          [probe = probe, count = produce->count](Send<Action> send, std::stop_token stop) {
            for (int number = 1; number <= count; ++number) {
              probe->record("sending " + std::to_string(number));
              // Blocks until the store has reduced the Item or `stop` is requested; false means
              // the Item was dropped.
              const bool taken = send.andWait(Item{number}, stop);
              probe->record((taken ? "taken " : "dropped ") + std::to_string(number));
            }
          },
          {.id = CancelID::produce});
    }
    if (const auto* item = std::get_if<Item>(&action)) {
      probe->record("reduced " + std::to_string(item->number));
      state.items.push_back(item->number);
    }
    // Stop cancels the producer, including while it is blocked in andWait.
    if (std::holds_alternative<Stop>(action)) return Effect<Action>::cancel(CancelID::produce);
    // Items and Stop end here; an Item only changes state and starts nothing.
    return {};
  }

  std::shared_ptr<Probe> probe;
};

// The producer as a child: its sends are lifted through Effect::map.
struct HolderFeature {
  struct State {
    PacedFeature::State child;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Child {
    PacedFeature::Action action;
  };
  using Action = std::variant<Child>;

  Effect<Action> reduce(State& state, const Action& action) {
    // The child's effects are lifted into Child actions, andWait included.
    return combine(state, action, scope<&State::child, Child>(paced));
  }

  PacedFeature paced;
};

class SendAndWaitTest : public ::testing::Test {
 protected:
  // Any issue reported during a test, from any thread, fails it.
  FailOnIssues failOnIssues;
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

TEST_F(SendAndWaitTest, EachSendWaitsUntilTheStoreHasProcessedIt) {
  TestStore store(PacedFeature::State{}, PacedFeature{probe});
  store.send(PacedFeature::Produce{2});
  // Waits until the body is inside its first send before the test starts receiving.
  ASSERT_TRUE(probe->waitFor("sending 1"));
  // receive() takes the queued Item, reduces it and checks the resulting state.
  store.receive<PacedFeature::Item>([](PacedFeature::State& state) { state.items = {1}; });
  store.receive<PacedFeature::Item>([](PacedFeature::State& state) { state.items = {1, 2}; });
  store.finish();
  // "reduced n" always comes before "taken n", and "taken n" before "sending n+1": each send
  // waited for its reduction.
  EXPECT_EQ(probe->events(), (std::vector<std::string>{"sending 1", "reduced 1", "taken 1",
                                                       "sending 2", "reduced 2", "taken 2"}));
}

TEST_F(SendAndWaitTest, AChildsSendWaitsThroughItsParent) {
  TestStore store(HolderFeature::State{}, HolderFeature{PacedFeature{probe}});
  store.send(HolderFeature::Child{PacedFeature::Produce{1}});
  ASSERT_TRUE(probe->waitFor("sending 1"));
  // The Item comes back wrapped in Child, having been lifted by the scope.
  store.receive<HolderFeature::Child>([](HolderFeature::State& state) { state.child.items = {1}; });
  store.finish();
  EXPECT_EQ(probe->events(), (std::vector<std::string>{"sending 1", "reduced 1", "taken 1"}));
}

TEST_F(SendAndWaitTest, ACancelledSenderStopsWaitingAndItsActionIsDropped) {
  TestStore store(PacedFeature::State{}, PacedFeature{probe});
  store.send(PacedFeature::Produce{1});
  ASSERT_TRUE(probe->waitFor("sending 1"));
  // Sent while the producer waits, or is about to wait, on Item 1.
  store.send(PacedFeature::Stop{});
  store.finish();  // Item 1 was dropped: nothing delivered, nothing running
  // Stopped while it waited, or its action dropped before it began to wait:
  // either way the sender went on, knowing the action was not taken.
  EXPECT_TRUE(probe->contains("dropped 1"));
  // The dropped Item never reached the reducer.
  EXPECT_FALSE(probe->contains("reduced 1"));
}

}  // namespace
}  // namespace orvane::testing
