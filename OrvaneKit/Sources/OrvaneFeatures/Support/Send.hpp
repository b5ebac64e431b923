#pragma once

#include <functional>
#include <utility>

namespace orvane {

// How an effect's body hands actions back to its store. Callable from any
// thread, but only while the body runs: the store posts each action to its main
// thread and reduces it there, unless the effect has been cancelled by then, in
// which case the action is dropped. A cancelled effect therefore sends nothing,
// even an action it sent just before it noticed.
template <class Action>
class Send {
 public:
  Send() = default;
  explicit Send(std::function<void(Action)> deliver) : deliver_(std::move(deliver)) {}

  void operator()(Action action) const {
    if (deliver_) deliver_(std::move(action));
  }

 private:
  std::function<void(Action)> deliver_;
};

}  // namespace orvane
