#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

namespace orvane {

// The lane in which the bus's callers reach the keyboard: one session at a
// time, first asked first run, so that however many callers the bus
// brings, whatever they call, the tool and the windows wait behind at most
// one of their sessions.
//
// Two kinds of run wait in it. A desktop action (ActivateAction) asked for
// while it runs is answered by that run; one asked for while it waits joins
// the callers already waiting for it; its callers are answered once the
// run has started, and its outcome is reported once, whoever asked for it.
// An action waits at most once, so no more of them wait than there are
// actions. A call of the shortcuts' interface carries arguments and an
// answer of its own: it waits for a run of its own, which answers it. How
// many wait is bounded by whoever hands them in (the gates of the desktop
// actions and of the shortcuts' interface).
//
// A caller on the bus waits for its answer only so long (kAnswerWithin),
// and the bus does not tell us how long: an answer after that reaches
// nobody, while what it answers for (the backlight off, a preset) still
// happens. So a caller whose answer would come too late is refused at once,
// when the runs ahead of it are expected to end after that; and a run whose
// callers' time has all passed by its turn is not started, its callers
// refused instead. A caller merged into a desktop action's run is refused
// only when that run does not start: once it starts for one of them, it
// tells every one of them that it started, those whose time has passed
// included (a refusal would have a caller that retries run it twice). How long a run takes is
// expected from the runs before it. A run asked for while the lane is idle always starts: nothing
// would be gained by refusing it.
//
// Main thread only: runs start on it, and their ends are told on it.
class KeyboardSessionLane {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // Within how long of its arrival a caller is answered: what libdbus,
  // GDBus and dbus-send wait by default (25 s), less a margin for the bus's
  // own delays and for a run that takes longer than the runs before it.
  static constexpr Clock::duration kAnswerWithin = std::chrono::seconds(20);
  // The runs whose lengths tell how long the next one will take.
  static constexpr std::size_t kRecentRuns = 8;

  // Tells one caller of a desktop action that the run it joined has started
  // (true), or that it is refused (false): at once, when the run would not
  // start before the caller stops waiting, or at the run's turn, when none
  // of its callers waits any more and it does not run.
  using Answer = std::function<void(bool started)>;
  // Tells the lane that a run has ended; on the main thread.
  using Finished = std::function<void()>;
  // Starts a desktop action's run, which calls `finished` once it has ended.
  using StartAction = std::function<void(const QString& name, Finished finished)>;
  // Starts a call's run, which answers the call and calls `finished` once
  // it has ended.
  using Start = std::function<void(Finished finished)>;
  // Refuses a call whose run would end after its caller stops waiting; the
  // run never starts.
  using Refuse = std::function<void()>;

  explicit KeyboardSessionLane(StartAction startAction, Now now = &Clock::now)
      : startAction_(std::move(startAction)), now_(std::move(now)) {}

  // Runs the named desktop action for the caller that `answer` answers, or
  // lets it join a run of the action that has started (answered at once) or
  // waits; refuses it when that run would start too late.
  void ask(const QString& name, Answer answer);
  // Runs a call once every run asked for before it has ended, or refuses it.
  void queue(Start start, Refuse refuse);

  // The run now running, if any: a desktop action's name, or an empty name
  // for a call's run.
  const std::optional<QString>& running() const { return running_; }
  // The runs waiting, first to run first, named alike.
  std::vector<QString> waiting() const;
  // How long a run is expected to take: the average of the recent runs
  // (none before the first has ended).
  Clock::duration expectedRun() const;

 private:
  struct Caller {
    Answer answer;
    Clock::time_point deadline;
  };
  struct Run {
    QString action;  // empty for a call's run
    Start start;
    std::vector<Caller> callers;  // a desktop action's
    Refuse refuse;                // a call's
    Clock::time_point deadline;   // by when a call's run must have ended
  };

  // When the run that would wait at `place` (0: first) is expected to start.
  Clock::time_point expectedStart(std::size_t place, Clock::time_point now) const;
  // Starts the first waiting run whose callers still wait, if nothing runs;
  // refuses the callers of those before it.
  void startNext();
  void begin(Run run, Clock::time_point now);

  StartAction startAction_;
  Now now_;
  std::optional<QString> running_;
  Clock::time_point runningSince_;
  std::deque<Run> waiting_;
  std::deque<Clock::duration> recentRuns_;
};

}  // namespace orvane
