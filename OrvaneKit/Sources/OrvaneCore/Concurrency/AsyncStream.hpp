#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane {

// How many values a stream keeps for a consumer that has not asked for them yet.
struct BufferingPolicy {
  // Keeps every value.
  static constexpr BufferingPolicy unbounded() { return BufferingPolicy{}; }
  // Keeps the newest `count` values: a further value pushes out the oldest
  // waiting one. A value always reaches a consumer that is already waiting, so
  // newest(0) delivers only to a waiting consumer and drops everything else.
  static constexpr BufferingPolicy bufferingNewest(std::size_t count) {
    BufferingPolicy policy;
    policy.limit = count;
    policy.bounded = true;
    return policy;
  }

  std::size_t limit = 0;
  bool bounded = false;

  friend constexpr bool operator==(const BufferingPolicy&, const BufferingPolicy&) = default;
};

// Why a stream ended, as its termination hook hears it.
enum class StreamTermination {
  finished,   // the producer finished it (with or without an error), or every producer handle is
              // gone
  cancelled,  // the consumer went away: its handle was destroyed or cancelled, or its wait was
              // stopped
};

// What became of a yielded value.
enum class YieldResult {
  enqueued,    // buffered (or handed to the waiting consumer) without loss
  dropped,     // the buffer was full: the oldest waiting value, or with newest(0) this one, was
               // dropped
  terminated,  // the stream has ended; the value was discarded
};

// What nextUntil answers: a value; no value and not timed out at the end of the stream.
template <class T>
struct NextResult {
  std::optional<T> value;
  bool timedOut = false;
};

// A thread-safe stream of values from producers to one consumer.
//
// `auto [stream, continuation] = AsyncStream<T>::make(policy);` The consumer
// owns `stream` and reads it with next(); producers hold copies of the
// continuation and yield, then finish, optionally with an error that the
// consumer sees after the buffered values. The stream ends once: when the
// producer finishes it, when the last continuation is destroyed, or when the
// consumer goes away (its handle is destroyed or cancelled, or a stop request
// interrupts next). Ending runs the termination hook exactly once, on the
// thread that ended the stream and never under the stream's lock; after a
// consumer-side end, yields are discarded and report `terminated`.
template <class T>
class AsyncStream {
  struct State;

 public:
  using Element = T;

  // The producer side. Copies share the stream; when the last one is
  // destroyed the stream finishes, so that a consumer never waits for a
  // producer that no longer exists.
  class Continuation {
   public:
    Continuation() = default;
    Continuation(const Continuation& other) : state_(other.state_) { retain(); }
    Continuation(Continuation&& other) noexcept : state_(std::move(other.state_)) {}
    Continuation& operator=(Continuation other) noexcept {
      std::swap(state_, other.state_);
      return *this;
    }
    ~Continuation() {
      if (state_) state_->releaseProducer();
    }

    YieldResult yield(T value) const {
      return state_ ? state_->yield(std::move(value)) : YieldResult::terminated;
    }
    // Ends the stream; the consumer still reads what is buffered. Later calls
    // and yields are ignored.
    void finish() const {
      if (state_) state_->finish(nullptr);
    }
    // As finish(), and the consumer's next() rethrows `error` once the buffer is drained.
    void finish(std::exception_ptr error) const {
      if (state_) state_->finish(std::move(error));
    }
    // Sets the hook that runs when the stream ends, replacing an earlier one.
    // On a stream that has already ended it runs at once, on this thread.
    // The hook must not throw and must not hold a continuation of its own
    // stream (it would keep the stream from finishing by itself).
    void onTermination(std::function<void(StreamTermination)> hook) const {
      if (state_) {
        state_->setHook(std::move(hook));
      } else if (hook) {
        hook(StreamTermination::cancelled);
      }
    }
    void onTermination(std::function<void()> hook) const {
      if (!hook) return onTermination(std::function<void(StreamTermination)>{});
      onTermination(std::function<void(StreamTermination)>(
          [hook = std::move(hook)](StreamTermination) { hook(); }));
    }
    bool isTerminated() const { return !state_ || state_->isTerminated(); }

   private:
    friend class AsyncStream;
    explicit Continuation(std::shared_ptr<State> state) : state_(std::move(state)) { retain(); }
    void retain() const {
      if (state_) state_->retainProducer();
    }

    std::shared_ptr<State> state_;
  };

  static std::pair<AsyncStream, Continuation> make(
      BufferingPolicy policy = BufferingPolicy::unbounded()) {
    auto state = std::make_shared<State>(policy);
    return {AsyncStream{state}, Continuation{state}};
  }

  // An empty handle, which reads as a stream that has ended.
  AsyncStream() = default;
  AsyncStream(AsyncStream&&) noexcept = default;
  AsyncStream& operator=(AsyncStream&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;
  // Destroying the consumer handle ends the subscription.
  ~AsyncStream() { cancel(); }

  // Blocks for the next value. std::nullopt at the end of the stream; rethrows
  // the finishing error (once) after the buffered values. A stop request, also
  // one made before the call, ends the stream (cancelled) and throws
  // CancellationError, buffered values notwithstanding.
  std::optional<T> next(const std::stop_token& stop = {}) {
    return nextUntil(Deadline::never(), stop).value;
  }

  // As next, but gives up when `deadline` passes, answering timedOut and
  // leaving the stream as it is.
  NextResult<T> nextUntil(Deadline deadline, const std::stop_token& stop = {}) {
    if (!state_) {
      checkCancellation(stop);
      return {};
    }
    return state_->next(deadline, stop);
  }

  // Ends the subscription (cancelled) and discards what is buffered.
  void cancel() {
    if (state_) state_->cancel();
  }

 private:
  explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

  struct State {
    explicit State(BufferingPolicy policy) : policy(policy) {}

    YieldResult yield(T&& value) {
      // Declared before the lock so that a value pushed out of the buffer is
      // destroyed after the lock is released.
      std::optional<T> pushedOut;
      {
        std::lock_guard lock(mutex);
        if (closed) return YieldResult::terminated;
        // A value always fits while a consumer waits for it.
        if (!policy.bounded || buffer.size() < policy.limit + waiting) {
          buffer.push_back(std::move(value));
          condition.notify_all();
          return YieldResult::enqueued;
        }
        if (buffer.empty()) return YieldResult::dropped;  // newest(0), nobody waiting
        pushedOut.emplace(std::move(buffer.front()));
        buffer.pop_front();
        buffer.push_back(std::move(value));
        condition.notify_all();
      }
      return YieldResult::dropped;
    }

    void finish(std::exception_ptr finishingError) {
      std::function<void(StreamTermination)> hookToRun;
      {
        std::lock_guard lock(mutex);
        if (closed) return;
        closed = true;
        error = std::move(finishingError);
        termination = StreamTermination::finished;
        hookToRun = std::move(hook);
        hook = nullptr;
      }
      condition.notify_all();
      if (hookToRun) hookToRun(StreamTermination::finished);
    }

    void cancel() {
      std::deque<T> discarded;
      std::function<void(StreamTermination)> hookToRun;
      {
        std::lock_guard lock(mutex);
        discarded.swap(buffer);
        error = nullptr;
        if (!closed) {
          closed = true;
          termination = StreamTermination::cancelled;
          hookToRun = std::move(hook);
          hook = nullptr;
        }
      }
      condition.notify_all();
      if (hookToRun) hookToRun(StreamTermination::cancelled);
    }

    NextResult<T> next(Deadline deadline, const std::stop_token& stop) {
      if (stop.stop_requested()) {
        cancel();
        throw CancellationError{};
      }
      std::unique_lock lock(mutex);
      ++waiting;
      const auto outcome =
          waitOn(condition, lock, stop, deadline, [&] { return !buffer.empty() || closed; });
      --waiting;
      switch (outcome) {
        case WaitOutcome::timedOut:
          return NextResult<T>{std::nullopt, true};
        case WaitOutcome::cancelled:
          lock.unlock();
          cancel();
          throw CancellationError{};
        case WaitOutcome::ready:
          break;
      }
      if (!buffer.empty()) {
        NextResult<T> result{std::move(buffer.front()), false};
        buffer.pop_front();
        return result;
      }
      if (error) std::rethrow_exception(std::exchange(error, nullptr));
      return {};
    }

    void setHook(std::function<void(StreamTermination)> newHook) {
      std::optional<StreamTermination> ended;
      {
        std::lock_guard lock(mutex);
        if (!closed) {
          // The replaced hook is destroyed after the lock is released.
          std::swap(hook, newHook);
          return;
        } else {
          ended = termination;
        }
      }
      if (ended && newHook) newHook(*ended);
    }

    bool isTerminated() {
      std::lock_guard lock(mutex);
      return closed;
    }

    void retainProducer() {
      std::lock_guard lock(mutex);
      ++producers;
    }

    void releaseProducer() {
      {
        std::lock_guard lock(mutex);
        if (--producers > 0) return;
      }
      finish(nullptr);
    }

    const BufferingPolicy policy;
    std::mutex mutex;
    std::condition_variable_any condition;
    std::deque<T> buffer;
    std::exception_ptr error;
    std::function<void(StreamTermination)> hook;
    StreamTermination termination = StreamTermination::finished;
    std::size_t waiting = 0;
    std::size_t producers = 0;
    bool closed = false;
  };

  std::shared_ptr<State> state_;
};

}  // namespace orvane
