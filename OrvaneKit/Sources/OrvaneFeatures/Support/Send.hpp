#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"

namespace orvane {

// What the store holds of an action whose sender waits for it
// (Send::andWait): it accepts the action when it is about to reduce it, and
// lets the receipt go once it has done with the action, reduced or dropped.
// Used on the store's main thread; the sender reads it on its own.
class SendReceipt {
 public:
  SendReceipt(std::shared_ptr<std::atomic<bool>> accepted, Reply<void> released)
      : accepted_(std::move(accepted)), released_(std::move(released)) {}
  ~SendReceipt() { released_.succeed(); }
  SendReceipt(const SendReceipt&) = delete;
  SendReceipt& operator=(const SendReceipt&) = delete;

  // The action is being reduced: whatever its sender's effect does next (a
  // cancellation included), the state has taken it in.
  void accept() const { accepted_->store(true, std::memory_order_release); }

 private:
  std::shared_ptr<std::atomic<bool>> accepted_;
  Reply<void> released_;
};

// How an effect's body hands actions back to its store. Callable from any
// thread, but only while the body runs: the store posts each action to its main
// thread and reduces it there, unless the effect has been cancelled by then, in
// which case the action is dropped. A cancelled effect therefore sends nothing,
// even an action it sent just before it noticed.
template <class Action>
class Send {
 public:
  // Hands one action to the store, with the receipt of a sender that waits
  // for it (null for a plain send).
  using Deliver = std::function<void(Action action, std::shared_ptr<SendReceipt> receipt)>;

  Send() = default;
  explicit Send(Deliver deliver) : deliver_(std::move(deliver)) {}

  void operator()(Action action) const { forward(std::move(action), nullptr); }

  // Sends `action` and blocks until the store has reduced it or dropped it,
  // or until `stop` is requested. True when the store took the action in:
  // then the state owns what it carries. False when it was dropped (the
  // effect was cancelled first, or the store shut down), so that the sender
  // still owns it: a producer that must not run ahead of its consumer (one
  // key event at a time), or one that must not leave behind what a
  // cancellation dropped (a built file). Never throws.
  bool andWait(Action action, const std::stop_token& stop) const {
    auto accepted = std::make_shared<std::atomic<bool>>(false);
    Reply<void> released;
    forward(std::move(action), std::make_shared<SendReceipt>(accepted, released));
    try {
      released.wait(stop);
    } catch (const CancellationError&) {
      // Stopped first. Stops are requested on the store's main thread, where
      // the action is accepted too: it was accepted before the stop or is
      // dropped after it.
    }
    return accepted->load(std::memory_order_acquire);
  }

  // Passes an action on with the receipt of an outer send (Effect::map lifts
  // a child's send into its parent's this way).
  void forward(Action action, std::shared_ptr<SendReceipt> receipt) const {
    if (deliver_) deliver_(std::move(action), std::move(receipt));
  }

 private:
  Deliver deliver_;
};

}  // namespace orvane
