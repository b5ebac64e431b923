#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane {

// A one-shot result slot shared between the thread that produces an outcome
// and the threads that wait for it. The first of succeed, fail and cancel
// wins; later ones return false and change nothing, so a time-out, a
// cancellation and a late answer may race without a lost or doubled outcome.
//
// Copies share one slot. A waiter that gives up (stop requested, deadline
// passed) leaves the slot untouched; call cancel() to tell the producer that
// nobody wants the answer any more.
template <class T>
class Reply {
 public:
  // The stored success value: std::monostate for Reply<void>.
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  // What waitUntil answers: the value, or for Reply<void> whether it completed.
  using Timed = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

  Reply() : state_(std::make_shared<State>()) {}

  bool succeed(Value value) requires(!std::is_void_v<T>) {
    return resolve([&](State& state) { state.value.emplace(std::move(value)); });
  }
  bool succeed() requires std::is_void_v<T> {
    return resolve([](State& state) { state.value.emplace(); });
  }
  bool fail(std::exception_ptr error) {
    if (!error) error = std::make_exception_ptr(CancellationError{});
    return resolve([&](State& state) { state.error = std::move(error); });
  }
  // Resolves the slot with CancellationError.
  bool cancel() { return fail(std::make_exception_ptr(CancellationError{})); }

  bool isResolved() const {
    std::lock_guard lock(state_->mutex);
    return state_->resolved;
  }

  // Blocks until the outcome is there and returns it (or rethrows the stored
  // error). An outcome that is already there is returned even when `stop` was
  // requested: it records something that has happened. Otherwise a stop
  // request throws CancellationError at once.
  // A copyable value is copied, so every holder may wait; a move-only value is
  // moved out to the first waiter.
  T wait(const std::stop_token& stop = {}) {
    std::unique_lock lock(state_->mutex);
    await(lock, stop, Deadline::never());
    return take();
  }

  // As wait, but gives up when `deadline` passes: std::nullopt (false for
  // Reply<void>).
  Timed waitUntil(Deadline deadline, const std::stop_token& stop = {}) {
    std::unique_lock lock(state_->mutex);
    if (!await(lock, stop, deadline)) return Timed{};
    if constexpr (std::is_void_v<T>) {
      take();
      return true;
    } else {
      return Timed{take()};
    }
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable_any condition;
    bool resolved = false;
    std::optional<Value> value;
    std::exception_ptr error;
  };

  template <class Store>
  bool resolve(Store store) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->resolved) return false;
      store(*state_);
      state_->resolved = true;
    }
    state_->condition.notify_all();
    return true;
  }

  // False on time-out; throws CancellationError on a stop request.
  bool await(std::unique_lock<std::mutex>& lock, const std::stop_token& stop, Deadline deadline) {
    switch (waitOn(state_->condition, lock, stop, deadline, [&] { return state_->resolved; })) {
      case WaitOutcome::ready:
        return true;
      case WaitOutcome::timedOut:
        return false;
      case WaitOutcome::cancelled:
        break;
    }
    throw CancellationError{};
  }

  // Called with the lock held and the slot resolved.
  T take() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (std::is_void_v<T>) {
      return;
    } else if constexpr (std::is_copy_constructible_v<T>) {
      return *state_->value;
    } else {
      return std::move(*state_->value);
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace orvane
