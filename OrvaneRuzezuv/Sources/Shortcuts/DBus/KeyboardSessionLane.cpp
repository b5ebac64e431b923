/*
 * Runs desktop actions and calls one at a time, holding a single running slot, a
 * first-in-first-out queue of waiting runs, and the lengths of recent runs. ask and queue start a
 * run at once when idle; otherwise they compare the expected start or end with the caller's
 * deadline before queuing. begin records the start time and passes a finish callback that logs the
 * run's length and calls startNext. startNext skips runs whose callers have all stopped waiting
 * before it starts one.
 */
#include "Shortcuts/DBus/KeyboardSessionLane.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace orvane {

void KeyboardSessionLane::ask(const QString& name, Answer answer) {
  if (running_ == name) {
    answer(true);
    return;
  }
  const Clock::time_point now = now_();
  const Caller caller{std::move(answer), now + kAnswerWithin};
  const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Run& run) { return run.action == name; });
  // Tested only while something runs. For a new action, place equals waiting_.size(), so it counts
  // every queued run. With 5 s left on the current run, a 4 s average and place 2, it is expected
  // to start at now + 13 s.
  if (running_ &&
      expectedStart(static_cast<std::size_t>(waiting - waiting_.begin()), now) > caller.deadline) {
    caller.answer(false);
    return;
  }
  if (waiting != waiting_.end()) {
    waiting->callers.push_back(caller);
    return;
  }
  Run run{name,
          [this, name](Finished finished) { startAction_(name, std::move(finished)); },
          {caller},
          {},
          {}};
  if (running_) {
    waiting_.push_back(std::move(run));
  } else {
    begin(std::move(run), now);
  }
}

void KeyboardSessionLane::queue(Start start, Refuse refuse) {
  const Clock::time_point now = now_();
  Run run{{}, std::move(start), {}, std::move(refuse), now + kAnswerWithin};
  if (!running_) {
    begin(std::move(run), now);
    return;
  }
  // A call's deadline bounds its end, so its own expected run is added. Before any run has ended
  // the estimate is zero, so the call is always queued.
  if (expectedStart(waiting_.size(), now) + expectedRun() > run.deadline) {
    run.refuse();
    return;
  }
  waiting_.push_back(std::move(run));
}

std::vector<QString> KeyboardSessionLane::waiting() const {
  std::vector<QString> names;
  for (const Run& run : waiting_) names.push_back(run.action);
  return names;
}

KeyboardSessionLane::Clock::duration KeyboardSessionLane::expectedRun() const {
  if (recentRuns_.empty()) return Clock::duration::zero();
  // The summed durations are divided by their count. Runs of 2 s, 3 s and 4 s average 3 s.
  return std::accumulate(recentRuns_.begin(), recentRuns_.end(), Clock::duration::zero()) /
         static_cast<Clock::rep>(recentRuns_.size());
}

KeyboardSessionLane::Clock::time_point KeyboardSessionLane::expectedStart(
    std::size_t place, Clock::time_point now) const {
  if (!running_) return now;
  // A run that has taken longer than expected may end any moment.
  const Clock::duration left =
      std::max(runningSince_ + expectedRun() - now, Clock::duration::zero());
  return now + left + expectedRun() * static_cast<Clock::rep>(place);
}

void KeyboardSessionLane::startNext() {
  if (running_) return;
  const Clock::time_point now = now_();
  while (!waiting_.empty()) {
    Run next = std::move(waiting_.front());
    waiting_.pop_front();
    if (next.action.isEmpty()) {
      if (now + expectedRun() > next.deadline) {
        next.refuse();
        continue;
      }
    } else if (std::none_of(next.callers.begin(), next.callers.end(),
                            [&](const Caller& caller) { return caller.deadline >= now; })) {
      // None of its callers waits any more: it does not run, and they are
      // refused. Once one of them still waits, it runs for them all, and
      // every one is told so: a refusal would have a caller that retries
      // run it twice.
      for (const Caller& caller : next.callers) caller.answer(false);
      continue;
    }
    begin(std::move(next), now);
    return;
  }
}

void KeyboardSessionLane::begin(Run run, Clock::time_point now) {
  running_ = run.action;
  runningSince_ = now;
  run.start([this] {
    // The length is measured from runningSince_. Only the last kRecentRuns lengths are kept, so
    // older runs drop out of the average.
    recentRuns_.push_back(now_() - runningSince_);
    if (recentRuns_.size() > kRecentRuns) recentRuns_.pop_front();
    running_.reset();
    startNext();
  });
  for (const Caller& caller : run.callers) caller.answer(true);
}

}  // namespace orvane
