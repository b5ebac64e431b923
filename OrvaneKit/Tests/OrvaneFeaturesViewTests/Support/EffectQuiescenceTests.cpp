/*
 * Checks that settling a store's effects waits for a chain of sends while a second effect stays
 * blocked until it is stopped. Start merges both effects. Each Heard records its step and, below
 * step 3, runs another effect that keeps its worker busy and then sends the next step. The test
 * expects "1", "2", "3" and a quiet state afterwards.
 */
#include "EffectQuiescence.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

namespace orvane {
namespace {

// Work that keeps its worker busy for a while, then sends; what it sends
// starts more of it; and a subscription that waits until it is cancelled.
struct ChainFeature {
  struct State {
    std::vector<std::string> heard;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Start {};
  struct Heard {
    int step = 0;
  };
  using Action = std::variant<Start, Heard>;

  // Spins on the steady clock instead of sleeping, so the worker stays occupied for the whole
  // length.
  static void keepBusy(std::chrono::milliseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
    }
  }

  Effect<Action> reduce(State& state, const Action& action) {
    if (std::holds_alternative<Start>(action)) {
      return Effect<Action>::merge(
          Effect<Action>::run([](Send<Action>, std::stop_token stop) { Reply<void>().wait(stop); }),
          Effect<Action>::run([](Send<Action> send, std::stop_token) {
            keepBusy(std::chrono::milliseconds(30));
            send(Heard{1});
          }));
    }
    const int step = std::get<Heard>(action).step;
    state.heard.push_back(std::to_string(step));
    // Step 3 ends the chain: the empty effect starts no further work.
    if (step == 3) return {};
    return Effect<Action>::run([step](Send<Action> send, std::stop_token) {
      keepBusy(std::chrono::milliseconds(20));
      send(Heard{step + 1});
    });
  }
};

TEST(EffectQuiescence, SettlesOnceEveryChainedSendArrivedWhileASubscriptionWaits) {
  viewtest::EffectQuiescence effects;
  Store<ChainFeature> store(ChainFeature::State{}, ChainFeature{}, effects.options());
  store.send(ChainFeature::Start{});
  // Right after Start, the sending effect is still in its 30 ms busy spell, so work must still be
  // pending.
  EXPECT_FALSE(effects.isQuiet());
  effects.settle();
  EXPECT_EQ(store.state().heard, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(effects.isQuiet());
}

}  // namespace
}  // namespace orvane
