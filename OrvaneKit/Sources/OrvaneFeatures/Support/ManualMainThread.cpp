/*
 * Keeps posted work in a mutex-guarded queue shared by this object and every poster it hands out.
 * Work is taken off the queue under the lock and run outside it, on the test's thread. A condition
 * variable wakes a test that is waiting for work.
 */
#include "OrvaneFeatures/Support/ManualMainThread.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace orvane {

struct ManualMainThread::Queue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> work;
};

ManualMainThread::ManualMainThread() : queue_(std::make_shared<Queue>()) {}

MainThreadPost ManualMainThread::poster() const {
  // The poster holds only a weak reference, so it may outlive this object; once the queue is gone,
  // posting does nothing.
  return [weakQueue = std::weak_ptr<Queue>(queue_)](std::function<void()> work) {
    auto queue = weakQueue.lock();
    if (!queue) return;
    {
      std::lock_guard lock(queue->mutex);
      queue->work.push_back(std::move(work));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    queue->posted.notify_all();
  };
}

bool ManualMainThread::runOne() {
  std::function<void()> next;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->work.empty()) return false;
    next = std::move(queue_->work.front());
    queue_->work.pop_front();
  }
  // Running after the lock is released lets the work post more work without deadlocking on the
  // mutex.
  next();
  return true;
}

std::size_t ManualMainThread::runAll() {
  std::size_t count = 0;
  while (runOne()) ++count;
  return count;
}

bool ManualMainThread::waitForWork(Deadline deadline) const {
  std::unique_lock lock(queue_->mutex);
  const auto ready = [&] { return !queue_->work.empty(); };
  if (deadline.isNever()) {
    queue_->posted.wait(lock, ready);
    return true;
  }
  return queue_->posted.wait_until(lock, deadline.instant(), ready);
}

bool ManualMainThread::runUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  const Deadline deadline = Deadline::after(timeout);
  while (!done()) {
    if (runOne()) continue;
    // On timeout done() gets one last check, since the last item run may have made it hold.
    if (!waitForWork(deadline)) return done();
  }
  return true;
}

std::size_t ManualMainThread::pendingCount() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->work.size();
}

}  // namespace orvane
