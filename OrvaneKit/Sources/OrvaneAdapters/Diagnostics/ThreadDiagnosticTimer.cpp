#include "OrvaneAdapters/Diagnostics/ThreadDiagnosticTimer.hpp"

#include <pthread.h>

#include "OrvaneCore/Concurrency/Deadline.hpp"

namespace orvane {

ThreadDiagnosticTimer::ThreadDiagnosticTimer(std::string label)
    : label_(std::move(label)), thread_([this](std::stop_token stop) { loop(std::move(stop)); }) {}

ThreadDiagnosticTimer::~ThreadDiagnosticTimer() {
  thread_.request_stop();
  condition_.notify_all();
  thread_.join();
}

void ThreadDiagnosticTimer::schedule(std::chrono::nanoseconds delay, std::function<void()> work) {
  auto due = Deadline::after(delay);
  {
    std::lock_guard lock(mutex_);
    due_.emplace(due.instant(), std::move(work));
  }
  condition_.notify_all();
}

void ThreadDiagnosticTimer::loop(std::stop_token stop) {
  std::string name = label_.substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (due_.empty()) {
      condition_.wait(lock, stop, [&] { return !due_.empty(); });
      continue;
    }
    auto next = due_.begin();
    if (Clock::now() < next->first) {
      auto instant = next->first;
      // Wakes early for work scheduled sooner than the one awaited.
      condition_.wait_until(lock, stop, instant,
                            [&] { return !due_.empty() && due_.begin()->first < instant; });
      continue;
    }
    auto work = std::move(next->second);
    due_.erase(next);
    lock.unlock();
    work();
    lock.lock();
  }
}

}  // namespace orvane
