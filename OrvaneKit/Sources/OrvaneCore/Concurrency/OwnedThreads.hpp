#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace orvane {

// Threads an object starts for work that outlives the call that started it
// (stream relays, signal observers). A finished thread is joined when the
// next one starts, so they never pile up; the destructor stops and joins
// those still running, so that none outlives its owner. Not copyable.
class OwnedThreads {
 public:
  OwnedThreads() = default;
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;
  ~OwnedThreads();

  // Runs `body` on a new thread with the token of `stop`, which the caller
  // may keep to stop it earlier; returns `stop`.
  std::stop_source start(std::function<void(std::stop_token)> body, std::stop_source stop = {});

 private:
  struct Entry {
    std::stop_source stop;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;

    Entry(std::stop_source stop, std::thread thread, std::shared_ptr<std::atomic<bool>> done);
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();
  };

  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace orvane
