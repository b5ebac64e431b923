/*
 * Fixed worker threads run queued callables in submission order. Each worker waits on condition_
 * for work or stopping_; submit appends under mutex_ and wakes one worker; shutdown sets
 * stopping_, takes the queue away, wakes all and joins.
 */
#include "MCP/MCPCallPool.hpp"

#include <pthread.h>

#include <utility>

namespace orvane {

MCPCallPool::MCPCallPool(std::size_t workers, std::string label) : label_(std::move(label)) {
  // Zero is treated as one, so queued work always has a thread.
  if (workers == 0) workers = 1;
  workers_.reserve(workers);
  for (std::size_t index = 0; index < workers; ++index) {
    workers_.emplace_back([this] { work(); });
  }
}

MCPCallPool::~MCPCallPool() { shutdown(); }

bool MCPCallPool::submit(std::function<void()> item) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(item));
  }
  condition_.notify_one();
  return true;
}

void MCPCallPool::shutdown() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  condition_.notify_all();
  // Dropped items are destroyed outside the lock, so their destructors never run with mutex_ held.
  dropped.clear();
  for (std::jthread& worker : workers_) {
    // A worker calling shutdown from inside its own item is not joined, since it cannot join
    // itself.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  }
}

void MCPCallPool::work() {
  // The system keeps the first 15 bytes of a thread name.
  pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
  while (true) {
    std::function<void()> item;
    {
      std::unique_lock lock(mutex_);
      condition_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Checked before the queue, so no queued item starts once shutdown begins.
      if (stopping_) return;
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    item();
  }
}

}  // namespace orvane
