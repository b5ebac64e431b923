#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QString>

#include "Shortcuts/DBus/KeyboardSessionLane.hpp"

namespace orvane {
namespace {

// A lane whose runs end when the test says so.
struct Lane {
  std::vector<QString> started;
  std::vector<std::function<void()>> ends;
  std::vector<QString> answered;
  KeyboardSessionLane lane{[this](const QString& name, std::function<void()> finished) {
    started.push_back(name);
    ends.push_back(std::move(finished));
  }};

  void ask(const QString& name, const QString& caller) {
    lane.ask(name, [this, caller] { answered.push_back(caller); });
  }
  // A call of the shortcuts' interface, which its run answers.
  void call(const QString& caller) {
    lane.queue([this, caller](std::function<void()> finished) {
      started.push_back(caller);
      ends.push_back([this, caller, finished = std::move(finished)] {
        answered.push_back(caller);
        finished();
      });
    });
  }
  void endRun() {
    auto end = std::move(ends.front());
    ends.erase(ends.begin());
    end();
  }
};

TEST(KeyboardSessionLane, RunsOneActionAtATimeAndAnswersEveryCallerFromTheRunItJoined) {
  Lane lane;
  lane.ask("status", "first");
  EXPECT_EQ(lane.started, (std::vector<QString>{"status"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"first"}));

  // Asked again while it runs: answered by the run, which runs once.
  lane.ask("status", "again");
  // Others wait, each once, whoever asks for it.
  lane.ask("battery", "battery 1");
  lane.ask("backlight", "backlight 1");
  lane.ask("battery", "battery 2");
  EXPECT_EQ(lane.started, (std::vector<QString>{"status"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"first", "again"}));
  EXPECT_EQ(lane.lane.running(), QString("status"));
  EXPECT_EQ(lane.lane.waiting(), (std::vector<QString>{"battery", "backlight"}));

  // Each run starts when the one before has ended, and answers its callers.
  lane.endRun();
  EXPECT_EQ(lane.answered, (std::vector<QString>{"first", "again", "battery 1", "battery 2"}));
  // An action that ran before runs again for a caller who asks after it ended.
  lane.ask("status", "later");
  EXPECT_EQ(lane.lane.waiting(), (std::vector<QString>{"backlight", "status"}));
  lane.endRun();
  lane.endRun();
  lane.endRun();
  EXPECT_EQ(lane.started, (std::vector<QString>{"status", "battery", "backlight", "status"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"first", "again", "battery 1", "battery 2",
                                                 "backlight 1", "later"}));
  EXPECT_FALSE(lane.lane.running());
  EXPECT_TRUE(lane.lane.waiting().empty());
}

TEST(KeyboardSessionLane, CallsWaitTheirTurnAmongTheActionsEachInARunOfItsOwn) {
  Lane lane;
  lane.call("call 1");
  lane.call("call 2");
  lane.ask("status", "desktop 1");
  lane.call("call 3");
  // A call never joins another's run; an action joins its own waiting run
  // where that run waits.
  lane.ask("status", "desktop 2");
  EXPECT_EQ(lane.started, (std::vector<QString>{"call 1"}));
  EXPECT_EQ(lane.lane.running(), QString());
  EXPECT_EQ(lane.lane.waiting(), (std::vector<QString>{"", "status", ""}));
  EXPECT_TRUE(lane.answered.empty());

  lane.endRun();
  EXPECT_EQ(lane.started, (std::vector<QString>{"call 1", "call 2"}));
  lane.endRun();
  EXPECT_EQ(lane.answered, (std::vector<QString>{"call 1", "call 2", "desktop 1", "desktop 2"}));
  lane.endRun();
  EXPECT_EQ(lane.started.back(), "call 3");
  // An action asked for while a call runs waits for a run of its own.
  lane.ask("status", "desktop 3");
  EXPECT_EQ(lane.lane.waiting(), (std::vector<QString>{"status"}));
  lane.endRun();
  lane.endRun();
  EXPECT_EQ(lane.started, (std::vector<QString>{"call 1", "call 2", "status", "call 3", "status"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"call 1", "call 2", "desktop 1", "desktop 2",
                                                 "call 3", "desktop 3"}));
  EXPECT_FALSE(lane.lane.running());
}

}  // namespace
}  // namespace orvane
