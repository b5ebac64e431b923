#pragma once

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
// Main thread only: runs start on it, and their ends are told on it.
class KeyboardSessionLane {
 public:
  // Tells one caller of a desktop action that the run it joined has started.
  using Answer = std::function<void()>;
  // Tells the lane that a run has ended; on the main thread.
  using Finished = std::function<void()>;
  // Starts a desktop action's run, which calls `finished` once it has ended.
  using StartAction = std::function<void(const QString& name, Finished finished)>;
  // Starts a call's run, which answers the call and calls `finished` once
  // it has ended.
  using Start = std::function<void(Finished finished)>;

  explicit KeyboardSessionLane(StartAction startAction) : startAction_(std::move(startAction)) {}

  // Runs the named desktop action for the caller that `answer` answers, or
  // lets it join a run of the action that has started (answered at once) or
  // waits.
  void ask(const QString& name, Answer answer);
  // Runs a call once every run asked for before it has ended.
  void queue(Start start);

  // The run now running, if any: a desktop action's name, or an empty name
  // for a call's run.
  const std::optional<QString>& running() const { return running_; }
  // The runs waiting, first to run first, named alike.
  std::vector<QString> waiting() const;

 private:
  struct Run {
    QString action;  // empty for a call's run
    Start start;
    std::vector<Answer> callers;
  };

  // Starts the first waiting run, if nothing runs.
  void startNext();

  StartAction startAction_;
  std::optional<QString> running_;
  std::deque<Run> waiting_;
};

}  // namespace orvane
