#include "Shortcuts/DBus/KeyboardSessionLane.hpp"

#include <algorithm>
#include <utility>

namespace orvane {

void KeyboardSessionLane::ask(const QString& name, Answer answer) {
  if (running_ == name) {
    answer();
    return;
  }
  const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Run& run) { return run.action == name; });
  if (waiting != waiting_.end()) {
    waiting->callers.push_back(std::move(answer));
    return;
  }
  waiting_.push_back(
      Run{name,
          [this, name](Finished finished) { startAction_(name, std::move(finished)); },
          {std::move(answer)}});
  startNext();
}

void KeyboardSessionLane::queue(Start start) {
  waiting_.push_back(Run{{}, std::move(start), {}});
  startNext();
}

std::vector<QString> KeyboardSessionLane::waiting() const {
  std::vector<QString> names;
  for (const Run& run : waiting_) names.push_back(run.action);
  return names;
}

void KeyboardSessionLane::startNext() {
  if (running_ || waiting_.empty()) return;
  Run next = std::move(waiting_.front());
  waiting_.pop_front();
  running_ = next.action;
  next.start([this] {
    running_.reset();
    startNext();
  });
  for (const Answer& answer : next.callers) answer();
}

}  // namespace orvane
