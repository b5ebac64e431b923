/*
 * Checks that a store given Qt's main-thread poster passes the actions that effects send from
 * their worker back through the event loop. The actions must keep the order in which they were
 * sent, and the store must reduce them on the application's main thread. Echo runs one effect that
 * sends Heard "1" to Heard "count". Each Heard is recorded, and every reduce call folds into a
 * flag whether it ran on the main thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

namespace orvane {
namespace {

// Effects whose bodies report from their worker which thread they are on.
struct EchoFeature {
  struct State {
    std::vector<std::string> received;
    bool reducedOnMainThread = true;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Echo {
    int count = 0;
  };
  struct Heard {
    std::string text;
  };
  using Action = std::variant<Echo, Heard>;

  Effect<Action> reduce(State& state, const Action& action) {
    // The && keeps the flag false once any single call ran off the main thread.
    state.reducedOnMainThread = state.reducedOnMainThread &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
    if (const auto* echo = std::get_if<Echo>(&action)) {
      return Effect<Action>::run([count = echo->count](Send<Action> send, std::stop_token) {
        for (int index = 1; index <= count; ++index) send(Heard{std::to_string(index)});
      });
    }
    state.received.push_back(std::get<Heard>(action).text);
    return {};
  }
};

TEST(QtMainThread, EffectsDeliverTheirActionsThroughTheEventLoopInOrder) {
  Store<EchoFeature> store(EchoFeature::State{}, EchoFeature{}, {.postToMain = qtMainThreadPost()});
  store.send(EchoFeature::Echo{20});
  // qWaitFor keeps turning the event loop, which lets the posted actions reach the reducer; after
  // 5000 ms the assertion fails.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.state().received.size() == 20; }, 5000));
  std::vector<std::string> expected;
  for (int index = 1; index <= 20; ++index) expected.push_back(std::to_string(index));
  EXPECT_EQ(store.state().received, expected);
  EXPECT_TRUE(store.state().reducedOnMainThread);
}

}  // namespace
}  // namespace orvane
