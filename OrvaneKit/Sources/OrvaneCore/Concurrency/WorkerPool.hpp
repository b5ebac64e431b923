#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

// Threads for blocking tasks, started on demand up to a bound.
//
// A task runs at once on an idle thread, or on a new one while fewer than
// `maxThreads` exist; only when every allowed thread is busy does it wait, in
// order of submission, in a queue of at most `maxQueued` tasks; beyond that
// it is refused. So a few long-running tasks (a watch, a subscription, a
// poll) never hold back a short one unless the bound itself is reached, and
// the bound keeps a flood of tasks from taking the process's threads and
// memory. A thread left idle for `idleTimeout` ends; the pool keeps none it
// does not use.
//
// Every task has a stop token: that of the stop source it was submitted with,
// which its submitter may keep to cancel it; the pool requests it when it
// shuts down. The submitter's task context travels with the task, its stop
// token replaced by the task's own. A CancellationError that escapes a task
// ends it quietly; any other exception terminates the process, as on any
// thread.
//
// shutdown(), also on destruction, refuses new tasks, drops the queued ones
// unrun, requests the stop of the running ones and joins every thread. It
// must not be called from one of the pool's own tasks.
class WorkerPool {
 public:
  using Task = std::function<void(std::stop_token)>;

  static constexpr std::size_t unboundedQueue = std::numeric_limits<std::size_t>::max();

  struct Options {
    // Names the threads (the first 15 bytes are what the system keeps).
    std::string label = "orvane.pool";
    std::size_t maxThreads = 8;
    // Tasks that may wait for a thread once all allowed threads are busy;
    // 0 refuses at once.
    std::size_t maxQueued = unboundedQueue;
    std::chrono::milliseconds idleTimeout{10'000};
    // Called on the submitting thread, outside the pool's lock, when a task
    // is the first to wait because every allowed thread is busy; once more
    // only after the waiting tasks have all found a thread.
    std::function<void()> onSaturated;
  };

  explicit WorkerPool(Options options);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands `task` to the pool with `stop` as its stop source. False when it is
  // refused (the bound and the queue are full, or the pool has shut down):
  // the task is then released unrun, on this thread.
  bool submit(Task task, std::stop_source stop = {});

  void shutdown();

  // What the pool holds now: threads, threads running a task, waiting tasks.
  std::size_t threadCount() const;
  std::size_t busyCount() const;
  std::size_t queuedCount() const;

 private:
  struct Item {
    Task task;
    std::stop_source stop;
    TaskContext context;
  };
  struct Worker {
    std::thread thread;
    std::stop_source running{std::nostopstate};  // that of the task it runs, if any
    bool finished = false;
  };

  static void run(Item item);
  void work(std::list<Worker>::iterator self);
  // Moves the workers that have ended into `finished`, to be joined outside the lock.
  void collectFinished(std::list<Worker>& finished);

  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<Item> queue_;
  std::list<Worker> workers_;
  std::size_t live_ = 0;    // workers not yet finished
  std::size_t idle_ = 0;    // live workers waiting for a task
  bool saturated_ = false;  // tasks wait because every allowed thread is busy
  bool stopping_ = false;
};

}  // namespace orvane
