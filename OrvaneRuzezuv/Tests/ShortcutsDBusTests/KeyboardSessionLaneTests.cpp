#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include <QString>

#include "Shortcuts/DBus/KeyboardSessionLane.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = KeyboardSessionLane::Clock;

// A lane whose runs end when the test says so, on a clock that moves when
// the test says so.
struct Lane {
  Clock::time_point now{};
  std::vector<QString> started;
  std::vector<std::function<void()>> ends;
  std::vector<QString> answered;
  std::vector<QString> refused;
  KeyboardSessionLane lane{[this](const QString& name, std::function<void()> finished) {
                             started.push_back(name);
                             ends.push_back(std::move(finished));
                           },
                           [this] { return now; }};

  void ask(const QString& name, const QString& caller) {
    lane.ask(name,
             [this, caller](bool started) { (started ? answered : refused).push_back(caller); });
  }
  // A call of the shortcuts' interface, which its run answers.
  void call(const QString& caller) {
    lane.queue(
        [this, caller](std::function<void()> finished) {
          started.push_back(caller);
          ends.push_back([this, caller, finished = std::move(finished)] {
            answered.push_back(caller);
            finished();
          });
        },
        [this, caller] { refused.push_back(caller); });
  }
  void endRun() {
    auto end = std::move(ends.front());
    ends.erase(ends.begin());
    end();
  }
  void after(Clock::duration time) { now += time; }
  // Runs `count` calls on an idle lane, each taking `time`.
  void measure(Clock::duration time, int count = 1) {
    for (int i = 0; i < count; ++i) {
      call(QStringLiteral("measure"));
      after(time);
      endRun();
    }
    started.clear();
    answered.clear();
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

TEST(KeyboardSessionLane, ExpectsARunToTakeWhatTheRecentRunsTookOnAverage) {
  Lane lane;
  EXPECT_EQ(lane.lane.expectedRun(), Clock::duration::zero());
  lane.measure(2s);
  lane.measure(4s);
  EXPECT_EQ(lane.lane.expectedRun(), 3s);
  // Only the recent runs count.
  lane.measure(1s, static_cast<int>(KeyboardSessionLane::kRecentRuns));
  EXPECT_EQ(lane.lane.expectedRun(), 1s);
}

TEST(KeyboardSessionLane, CallsWhoseRunWouldEndAfterTheirCallersStopWaitingAreRefusedAtOnce) {
  Lane lane;
  lane.measure(3s);
  const Clock::time_point asked = lane.now;
  lane.call("running");
  // Behind a run expected to end in 3 s, the fifth call of 3 s would end
  // after 18 s, the sixth after 21 s: too late for its caller.
  for (int i = 1; i <= 6; ++i) lane.call(QStringLiteral("call %1").arg(i));
  EXPECT_EQ(lane.refused, (std::vector<QString>{"call 6"}));
  EXPECT_EQ(lane.lane.waiting().size(), 5u);
  // The others run in their order, each ending in time.
  for (int i = 0; i < 6; ++i) {
    lane.after(3s);
    lane.endRun();
  }
  EXPECT_EQ(lane.started,
            (std::vector<QString>{"running", "call 1", "call 2", "call 3", "call 4", "call 5"}));
  EXPECT_EQ(lane.answered, lane.started);
  EXPECT_LE(lane.now - asked, KeyboardSessionLane::kAnswerWithin);
  EXPECT_EQ(lane.refused, (std::vector<QString>{"call 6"}));
  EXPECT_FALSE(lane.lane.running());
}

TEST(KeyboardSessionLane, ACallWhoseTurnComesTooLateIsRefusedThenAndNeverRuns) {
  Lane lane;
  lane.measure(2s, 4);
  lane.call("slow");
  lane.call("late");  // expected to end after 4 s, its caller waits 20
  lane.after(5s);
  lane.call("later");  // its caller waits until 25 s
  EXPECT_TRUE(lane.refused.empty());
  // The run ahead takes 17 s, and the lane now expects 5 s of a run: the
  // first call would end after 22 s, the second in time.
  lane.after(12s);
  lane.endRun();
  EXPECT_EQ(lane.lane.expectedRun(), 5s);
  EXPECT_EQ(lane.refused, (std::vector<QString>{"late"}));
  EXPECT_EQ(lane.started, (std::vector<QString>{"slow", "later"}));
  lane.after(5s);
  lane.endRun();
  EXPECT_EQ(lane.answered, (std::vector<QString>{"slow", "later"}));
  EXPECT_FALSE(lane.lane.running());
}

TEST(KeyboardSessionLane, ARunAskedForWhileTheLaneIsIdleStartsHoweverLongRunsTake) {
  Lane lane;
  // The keyboard was held elsewhere: every run took longer than a caller waits.
  lane.measure(30s, 2);
  lane.call("first");
  lane.call("behind");
  lane.ask("status", "desktop");
  EXPECT_EQ(lane.started, (std::vector<QString>{"first"}));
  EXPECT_EQ(lane.refused, (std::vector<QString>{"behind", "desktop"}));
  lane.after(1s);
  lane.endRun();
  lane.ask("status", "desktop again");
  EXPECT_EQ(lane.started, (std::vector<QString>{"first", "status"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"first", "desktop again"}));
}

TEST(KeyboardSessionLane, DesktopActionsThatWouldStartTooLateAreRefusedAtOnce) {
  Lane lane;
  lane.measure(3s);
  lane.call("running");            // expected to end after 3 s
  lane.ask("status", "status 1");  // starts after 3 s
  for (int i = 1; i <= 4; ++i) lane.call(QStringLiteral("call %1").arg(i));
  lane.ask("battery", "battery 1");      // starts after 18 s
  lane.ask("backlight", "backlight 1");  // would start after 21 s
  lane.ask("status", "status 2");        // joins the run that starts after 3 s
  EXPECT_EQ(lane.refused, (std::vector<QString>{"backlight 1"}));
  EXPECT_EQ(lane.lane.waiting(), (std::vector<QString>{"status", "", "", "", "", "battery"}));
  lane.after(3s);
  lane.endRun();
  EXPECT_EQ(lane.answered, (std::vector<QString>{"running", "status 1", "status 2"}));
  // Asked for while it runs, an action is answered by the run, however many
  // wait behind it.
  lane.ask("status", "status 3");
  EXPECT_EQ(lane.answered.back(), "status 3");
  EXPECT_EQ(lane.refused, (std::vector<QString>{"backlight 1"}));
}

// A waiting action runs once one of its callers still waits, and then
// tells every caller merged into it that it started: a caller refused while
// the action runs for it would, retrying, have it run twice. Only an action
// none of whose callers waits any more is refused, and does not run.
TEST(KeyboardSessionLane, AWaitingActionRunsForAllItsCallersOnceOneStillWaits) {
  Lane lane;
  lane.measure(3s);
  lane.call("slow");
  lane.ask("status", "status 1");    // waits until 20 s
  lane.ask("battery", "battery 1");  // waits until 20 s
  lane.after(10s);
  lane.ask("battery", "battery 2");  // waits until 30 s
  EXPECT_TRUE(lane.refused.empty());
  // The run ahead takes 25 s: nobody waits for the status any more, one
  // caller still waits for the battery.
  lane.after(15s);
  lane.endRun();
  EXPECT_EQ(lane.refused, (std::vector<QString>{"status 1"}));
  EXPECT_EQ(lane.started, (std::vector<QString>{"slow", "battery"}));
  EXPECT_EQ(lane.answered, (std::vector<QString>{"slow", "battery 1", "battery 2"}));
  EXPECT_EQ(lane.lane.running(), QString("battery"));
  EXPECT_TRUE(lane.lane.waiting().empty());
  lane.endRun();
  EXPECT_EQ(lane.started, (std::vector<QString>{"slow", "battery"}));
  EXPECT_EQ(lane.refused, (std::vector<QString>{"status 1"}));
  EXPECT_FALSE(lane.lane.running());
}

}  // namespace
}  // namespace orvane
