#include "OrvaneCore/Concurrency/WorkerPool.hpp"

#include <pthread.h>

#include <optional>
#include <system_error>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

WorkerPool::WorkerPool(Options options) : options_(std::move(options)) {}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::submit(Task task, std::stop_source stop) {
  std::optional<Item> item(Item{std::move(task), std::move(stop), TaskContext::capture()});
  std::list<Worker> finished;
  bool saturated = false;
  {
    std::lock_guard lock(mutex_);
    collectFinished(finished);
    const std::size_t maxThreads = options_.maxThreads == 0 ? 1 : options_.maxThreads;
    // Tasks already waiting take the idle threads and the threads still to
    // be started first; what is left over must fit the queue.
    const std::size_t free = idle_ + (maxThreads - live_);
    const bool fits = queue_.size() < free || queue_.size() - free < options_.maxQueued;
    if (!stopping_ && item->task && fits) {
      queue_.push_back(std::move(*item));
      item.reset();
      if (queue_.size() > idle_ && live_ < maxThreads) {
        auto self = workers_.emplace(workers_.end());
        try {
          self->thread = std::thread([this, self] { work(self); });
          ++live_;
        } catch (const std::system_error&) {
          // No thread to be had: a live one gets to the task in turn; with
          // none, nothing ever would.
          workers_.erase(self);
          if (live_ == 0) {
            item.emplace(std::move(queue_.back()));
            queue_.pop_back();
          }
        }
      } else {
        condition_.notify_one();
        if (queue_.size() > idle_ && !saturated_) saturated = saturated_ = true;
      }
    }
  }
  for (Worker& worker : finished) worker.thread.join();
  if (saturated && options_.onSaturated) options_.onSaturated();
  // A refused task is released here, outside the lock.
  return !item.has_value();
}

void WorkerPool::shutdown() {
  std::deque<Item> dropped;
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    for (Worker& worker : workers_) worker.running.request_stop();
    all.splice(all.end(), workers_);
  }
  condition_.notify_all();
  // Whoever keeps the stop source of a dropped task learns that it never runs.
  for (Item& item : dropped) item.stop.request_stop();
  dropped.clear();
  for (Worker& worker : all) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

std::size_t WorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return live_;
}

std::size_t WorkerPool::busyCount() const {
  std::lock_guard lock(mutex_);
  std::size_t busy = 0;
  for (const Worker& worker : workers_) {
    if (worker.running.stop_possible()) ++busy;
  }
  return busy;
}

std::size_t WorkerPool::queuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void WorkerPool::collectFinished(std::list<Worker>& finished) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    auto next = std::next(it);
    if (it->finished) finished.splice(finished.end(), workers_, it);
    it = next;
  }
}

void WorkerPool::run(Item item) {
  TaskContext context = std::move(item.context);
  context.stopToken = item.stop.get_token();
  TaskContext::Scope scope(std::move(context));
  try {
    item.task(item.stop.get_token());
  } catch (const CancellationError&) {
    // Cancelled work is no failure; the task simply ended early.
  }
}

void WorkerPool::work(std::list<Worker>::iterator self) {
  ::pthread_setname_np(::pthread_self(), options_.label.substr(0, 15).c_str());
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = condition_.wait_for(lock, options_.idleTimeout,
                                           [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_ || !woken) break;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.empty()) saturated_ = false;
    self->running = item.stop;
    lock.unlock();
    // Takes the item, so that what the task captured is released before the
    // thread waits again.
    run(std::move(item));
    lock.lock();
    self->running = std::stop_source(std::nostopstate);
  }
  self->finished = true;
  --live_;
}

}  // namespace orvane
