/*
 * One thread runs `loop`, which takes items from a mutex-guarded deque and runs each one outside
 * the lock. `post` applies the wrapper on the posting thread before queuing. The destructor sets
 * `stopping_` and empties the deque under the lock. The loop then exits at its next check without
 * running anything left over. The pending items' cancel actions run on the destroying thread
 * before the join.
 */
#include "OrvaneCore/Concurrency/SerialQueue.hpp"

#include <pthread.h>

#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

SerialQueue::Work SerialQueue::captureTaskContext(Work work) {
  // An empty item stays empty, and the loop skips it, instead of becoming a non-empty binding
  // around nothing.
  if (!work) return work;
  return TaskContext::capture().bind(std::move(work));
}

SerialQueue::SerialQueue(std::string label, WorkWrapper wrapper)
    : label_(std::move(label)), wrapper_(std::move(wrapper)), thread_([this] { loop(); }) {}

SerialQueue::~SerialQueue() {
  std::deque<Item> pending;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending.swap(items_);
  }
  condition_.notify_all();
  for (Item& item : pending) {
    if (item.onCancel) item.onCancel();
  }
  pending.clear();
  thread_.join();
}

bool SerialQueue::post(Work work, Work onCancel) {
  if (wrapper_ && work) work = wrapper_(std::move(work));
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      items_.push_back(Item{std::move(work), std::move(onCancel)});
      condition_.notify_one();
      return true;
    }
  }
  // Runs after the lock is released, so a cancel action may call back into this queue without
  // relocking `mutex_`.
  if (onCancel) onCancel();
  return false;
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

std::size_t SerialQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

void SerialQueue::loop() {
  // Linux thread names hold at most 16 bytes including the terminator, so a 20-byte label keeps
  // its first 15.
  std::string name = label_.substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
  while (true) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      condition_.wait(lock, [&] { return stopping_ || !items_.empty(); });
      // Once stopping, the destructor has already taken every pending item, so nothing left in the
      // deque is run.
      if (stopping_) return;
      item = std::move(items_.front());
      items_.pop_front();
    }
    if (!item.work) continue;
    try {
      item.work();
    } catch (const CancellationError&) {
      // Cancellation is not a failure; the item simply ended early.
    }
  }
}

}  // namespace orvane
