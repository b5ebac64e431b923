#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"

#include <string>
#include <utility>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane {

namespace {

EffectWorkerPool::Limits atLeastOneThread(EffectWorkerPool::Limits limits) {
  if (limits.maxThreads == 0) limits.maxThreads = 1;
  return limits;
}

}  // namespace

EffectWorkerPool::EffectWorkerPool(Limits limits) : limits_(atLeastOneThread(limits)) {}

void EffectWorkerPool::execute(std::function<void()> work) {
  bool startThread = false;
  bool reportStarving = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (idle_ >= queue_.size()) {
      wake_.notify_one();
    } else if (threads_ < limits_.maxThreads) {
      ++threads_;
      startThread = true;
    } else if (!starving_) {
      starving_ = true;
      reportStarving = true;
    }
  }
  if (startThread) owned_.start([this](std::stop_token stop) { serve(std::move(stop)); });
  if (reportStarving) {
    reportIssue("Every one of the " + std::to_string(limits_.maxThreads) +
                " effect threads is busy: effects wait for a thread");
  }
}

void EffectWorkerPool::serve(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    const bool hasWork =
        wake_.wait_for(lock, stop, limits_.idleTimeout, [&] { return !queue_.empty(); });
    --idle_;
    if (!hasWork) break;  // idle for long, or the pool is going away
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.empty()) starving_ = false;
    lock.unlock();
    work();
    work = nullptr;  // its captures go outside the lock
    lock.lock();
  }
  --threads_;
}

std::size_t EffectWorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

}  // namespace orvane
