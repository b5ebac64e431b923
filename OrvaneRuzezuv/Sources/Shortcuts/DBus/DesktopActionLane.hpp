#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

namespace orvane {

// The lane the desktop actions (ActivateAction) run in, one at a time and
// apart from every other call, so that however many a desktop asks for, the
// keyboard serves at most one of them ahead of the tool, the windows and the
// other callers on the bus. An action asked for while it runs is answered
// by that run; one asked for while it waits joins the callers already
// waiting for it. A caller is answered once the run it joined has started,
// and each run's outcome is reported once, whoever asked for it. An action
// waits at most once, so no more runs wait than there are actions; how
// many callers wait is bounded by whoever hands them in (the gate of the
// desktop actions).
//
// Main thread only: runs start on it, and their ends are told on it.
class DesktopActionLane {
 public:
  // Tells one caller that the run it joined has started.
  using Answer = std::function<void()>;
  // Starts the run of the named action, which calls `finished` on the main
  // thread once it has ended.
  using Start = std::function<void(const QString& name, std::function<void()> finished)>;

  explicit DesktopActionLane(Start start) : start_(std::move(start)) {}

  // Runs the named action for the caller that `answer` answers, or lets it
  // join a run of the action that has started (answered at once) or waits.
  void ask(const QString& name, Answer answer);

  // The action that runs now, if any.
  const std::optional<QString>& running() const { return running_; }
  // The actions waiting to run, first to run first.
  std::vector<QString> waiting() const;

 private:
  struct Run {
    QString name;
    std::vector<Answer> callers;
  };

  // Starts the first waiting run, if nothing runs.
  void startNext();

  Start start_;
  std::optional<QString> running_;
  std::deque<Run> waiting_;
};

}  // namespace orvane
