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
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"

namespace orvane {

// A serial executor: one thread of its own runs the posted work items one at
// a time, in the order they were posted. Shared state that only its work
// items touch needs no lock of its own.
//
// Destruction cancels: work that has not started is not run. Its cancel
// action runs instead (for run/runUntil the caller's reply fails with
// CancellationError, so no waiter is left hanging); the item that is running
// is finished; then the thread is joined. Owners that want pending work
// drained first call run([] {}) before destroying the queue.
class SerialQueue {
 public:
  using Work = std::function<void()>;
  // Applied to every posted item on the posting thread; the item it returns
  // runs on the queue. This is where the values that travel with a task are
  // captured and re-bound on the queue's thread.
  using WorkWrapper = std::function<Work(Work)>;

  // The default wrapper of every queue: captures the posting thread's task
  // context (stop token, trace context, origin) and makes it current on the
  // queue's thread for exactly the item's run, so that the queue thread's own
  // context is empty again between items.
  static Work captureTaskContext(Work work);

  // `label` names the thread (the first 15 bytes are what the system keeps).
  explicit SerialQueue(std::string label = "orvane.queue",
                       WorkWrapper wrapper = &SerialQueue::captureTaskContext);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Appends `work`. When the queue is being destroyed the item is refused:
  // post returns false and runs `onCancel` at once on this thread. `onCancel`
  // also runs, on the destroying thread, for an accepted item that never
  // started. A CancellationError escaping `work` ends that item quietly; any
  // other exception escaping it terminates the process, as on any thread.
  bool post(Work work, Work onCancel = {});

  // Runs `work` on the queue after everything posted before it and returns its
  // result or rethrows its exception. Called on the queue's own thread it runs
  // `work` at once, in place, since waiting there would wait for itself.
  // A stop request while waiting throws CancellationError; the item is then
  // skipped if it has not started (a started item runs to its end and its
  // result is discarded).
  template <class F>
  auto run(F&& work, const std::stop_token& stop = {}) -> std::invoke_result_t<std::decay_t<F>&> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    if (isCurrent()) return work();
    Reply<R> reply = enqueue(std::forward<F>(work));
    try {
      return reply.wait(stop);
    } catch (const CancellationError&) {
      reply.cancel();
      throw;
    }
  }

  // As run, but gives up when `deadline` passes: std::nullopt (false for
  // void work), with the item skipped or its result discarded as for a stop.
  template <class F>
  auto runUntil(F&& work, Deadline deadline, const std::stop_token& stop = {}) ->
      typename Reply<std::invoke_result_t<std::decay_t<F>&>>::Timed {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    if (isCurrent()) {
      if constexpr (std::is_void_v<R>) {
        work();
        return true;
      } else {
        return work();
      }
    }
    Reply<R> reply = enqueue(std::forward<F>(work));
    try {
      auto result = reply.waitUntil(deadline, stop);
      if (!result) reply.cancel();
      return result;
    } catch (const CancellationError&) {
      reply.cancel();
      throw;
    }
  }

  // True on the queue's own thread, that is inside one of its work items.
  bool isCurrent() const;
  // Items posted and not yet started.
  std::size_t pendingCount() const;
  const std::string& label() const { return label_; }

 private:
  struct Item {
    Work work;
    Work onCancel;
  };

  template <class F>
  Reply<std::invoke_result_t<std::decay_t<F>&>> enqueue(F&& work) {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    Reply<R> reply;
    // Shared so that move-only work fits in a std::function.
    auto task = std::make_shared<std::decay_t<F>>(std::forward<F>(work));
    post(
        [reply, task]() mutable {
          if (reply.isResolved()) return;  // the caller gave up before it started
          try {
            if constexpr (std::is_void_v<R>) {
              (*task)();
              reply.succeed();
            } else {
              reply.succeed((*task)());
            }
          } catch (...) {
            // Not swallowed: handed to the waiting caller, which rethrows it.
            reply.fail(std::current_exception());
          }
        },
        [reply]() mutable { reply.cancel(); });
    return reply;
  }

  void loop();

  const std::string label_;
  const WorkWrapper wrapper_;
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<Item> items_;
  bool stopping_ = false;
  // Last, so that it starts after everything it uses exists.
  std::thread thread_;
};

}  // namespace orvane
