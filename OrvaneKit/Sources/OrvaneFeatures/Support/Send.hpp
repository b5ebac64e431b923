#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "OrvaneCore/Concurrency/Reply.hpp"

namespace orvane {

// How an effect's body hands actions back to its store. Callable from any
// thread, but only while the body runs: the store posts each action to its main
// thread and reduces it there, unless the effect has been cancelled by then, in
// which case the action is dropped. A cancelled effect therefore sends nothing,
// even an action it sent just before it noticed.
template <class Action>
class Send {
 public:
  // Hands one action to the store together with a token that the store keeps
  // until it has processed the action or dropped it, and then releases.
  using Deliver = std::function<void(Action action, std::shared_ptr<void> handled)>;

  Send() = default;
  explicit Send(Deliver deliver) : deliver_(std::move(deliver)) {}

  void operator()(Action action) const { forward(std::move(action), nullptr); }

  // Sends `action` and blocks until the store has processed it, or dropped it
  // because the effect was cancelled or the store shut down: a producer that
  // must not run ahead of its consumer (one key event at a time) or that needs
  // to know its action has been dealt with. Throws CancellationError when
  // `stop` is requested while it waits.
  void andWait(Action action, const std::stop_token& stop) const {
    Reply<void> handled;
    forward(std::move(action), std::shared_ptr<void>(nullptr, [handled](void*) {
              Reply<void> done = handled;
              done.succeed();
            }));
    handled.wait(stop);
  }

  // Passes an action on with the token of an outer send (Effect::map lifts a
  // child's send into its parent's this way).
  void forward(Action action, std::shared_ptr<void> handled) const {
    if (deliver_) deliver_(std::move(action), std::move(handled));
  }

 private:
  Deliver deliver_;
};

}  // namespace orvane
