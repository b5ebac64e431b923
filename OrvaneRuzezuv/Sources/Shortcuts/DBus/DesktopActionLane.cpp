/*
 * Runs named actions one at a time in the order first asked. ask answers at once when the action
 * is already running, adds the caller to a waiting run of the same name, or appends a new run.
 * startNext starts the front run when idle, and each run's finished callback clears running_ and
 * starts the next.
 */
#include "Shortcuts/DBus/DesktopActionLane.hpp"

#include <algorithm>
#include <utility>

namespace orvane {

void DesktopActionLane::ask(const QString& name, Answer answer) {
  if (running_ == name) {
    answer();
    return;
  }
  const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Run& run) { return run.name == name; });
  if (waiting != waiting_.end()) {
    waiting->callers.push_back(std::move(answer));
    return;
  }
  waiting_.push_back(Run{name, {std::move(answer)}});
  startNext();
}

std::vector<QString> DesktopActionLane::waiting() const {
  std::vector<QString> names;
  for (const Run& run : waiting_) names.push_back(run.name);
  return names;
}

void DesktopActionLane::startNext() {
  if (running_ || waiting_.empty()) return;
  Run next = std::move(waiting_.front());
  waiting_.pop_front();
  running_ = next.name;
  // Callers are answered only after start_ returns, so a start_ that calls finished at once has
  // already begun the next run before they hear of this one.
  start_(next.name, [this] {
    running_.reset();
    startNext();
  });
  for (const Answer& answer : next.callers) answer();
}

}  // namespace orvane
