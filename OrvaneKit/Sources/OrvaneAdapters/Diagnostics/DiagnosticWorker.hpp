#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"

namespace orvane {

// Runs one piece of blocking diagnostics file work on its owner's serial
// queue while the caller waits at most `timeout`.
//
// The caller gets the work's value or its error unchanged;
// DiagnosticExportError::timedOut() when the deadline passes first (the time
// spent waiting behind other work on the queue counts); CancellationError when
// `stop` is requested first, also when it already was on entry. Whichever
// outcome comes first wins; the others are dropped.
//
// The work itself is never interrupted: the time-out and the caller's stop
// request the stop of the token the work is given (its own, one per run), and
// work still queued is skipped. Work checks the token at points of its own
// choosing. `onFinish` runs exactly once, on the queue, after the work has
// ended or was skipped (also when the queue is destroyed before reaching it)
// and before the work's own outcome is delivered. Owners clear their busy
// flags there, so that abandoned work keeps refusing new requests until it
// has really ended.
//
// Called on the queue's own thread, the work runs in place (waiting there
// would wait for itself) and no time limit applies.
class DiagnosticWorker {
 public:
  DiagnosticWorker() = delete;

  template <class Work>
  using Result = std::invoke_result_t<std::decay_t<Work>&, std::stop_token>;

  // A zero or negative `timeout` has passed at once; one too long to
  // represent never passes.
  template <class Work>
  static Result<Work> run(SerialQueue& queue, std::chrono::nanoseconds timeout,
                          std::function<void()> onFinish, Work&& work,
                          const std::stop_token& stop = TaskContext::current().stopToken) {
    using R = Result<Work>;
    auto cancellation = std::make_shared<std::stop_source>();
    auto task = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
    auto finish = std::make_shared<std::function<void()>>(std::move(onFinish));
    Reply<R> reply;

    if (queue.isCurrent()) {
      runWork<R>(*task, *cancellation, reply);
      if (*finish) (*finish)();
      return reply.wait();
    }

    if (stop.stop_requested()) {
      cancellation->request_stop();
      reply.cancel();
    }
    // Counted from before the submission, so queueing time is part of it.
    const Deadline deadline = Deadline::after(timeout);
    queue.post(
        [reply, cancellation, task, finish]() mutable {
          Reply<R> outcome;
          runWork<R>(*task, *cancellation, outcome);
          if (*finish) (*finish)();
          deliver(outcome, reply);
        },
        [reply, finish]() mutable {
          if (*finish) (*finish)();
          reply.cancel();
        });

    try {
      auto timed = reply.waitUntil(deadline, stop);
      if constexpr (std::is_void_v<R>) {
        if (timed) return;
      } else {
        if (timed) return std::move(*timed);
      }
      cancellation->request_stop();
      reply.fail(std::make_exception_ptr(DiagnosticExportError::timedOut()));
    } catch (const CancellationError&) {
      // Either the stop request or an outcome that is itself a cancellation:
      // stopping the work and offering a cancellation is right for both, and
      // an outcome that came first still wins below.
      cancellation->request_stop();
      reply.cancel();
    }
    return reply.wait();
  }

 private:
  // Runs the work unless its stop was already requested, and stores its outcome.
  template <class R, class Work>
  static void runWork(Work& work, const std::stop_source& cancellation, Reply<R>& outcome) {
    if (cancellation.stop_requested()) {
      outcome.cancel();
      return;
    }
    try {
      if constexpr (std::is_void_v<R>) {
        work(cancellation.get_token());
        outcome.succeed();
      } else {
        outcome.succeed(work(cancellation.get_token()));
      }
    } catch (...) {
      // Handed to the caller, which rethrows it.
      outcome.fail(std::current_exception());
    }
  }

  template <class R>
  static void deliver(Reply<R>& from, Reply<R>& to) {
    try {
      if constexpr (std::is_void_v<R>) {
        from.wait();
        to.succeed();
      } else {
        to.succeed(from.wait());
      }
    } catch (...) {
      to.fail(std::current_exception());
    }
  }
};

}  // namespace orvane
