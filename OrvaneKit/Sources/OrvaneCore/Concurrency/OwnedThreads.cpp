/*
 * Keeps each started thread in a mutex-guarded list, along with its stop source and a shared done
 * flag that the thread sets once its body returns. `start` first moves the entries whose flag is
 * set into a local list. That list is joined after the lock is released. The destructor swaps out
 * every entry, so each entry's stop and join run outside the lock.
 */
#include "OrvaneCore/Concurrency/OwnedThreads.hpp"

namespace orvane {

OwnedThreads::Entry::Entry(std::stop_source stop, std::thread thread,
                           std::shared_ptr<std::atomic<bool>> done)
    : stop(std::move(stop)), thread(std::move(thread)), done(std::move(done)) {}

// Stop is requested before the join, so a body that watches its token can return and the join can
// finish.
OwnedThreads::Entry::~Entry() {
  stop.request_stop();
  if (thread.joinable()) thread.join();
}

OwnedThreads::~OwnedThreads() {
  std::list<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
  }
  // Each entry stops and joins its thread as the list goes, outside the lock.
}

std::stop_source OwnedThreads::start(std::function<void(std::stop_token)> body,
                                     std::stop_source stop) {
  std::list<Entry> finished;  // joined after the lock is released
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto next = std::next(it);
    if (it->done->load()) finished.splice(finished.end(), entries_, it);
    it = next;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The flag is set only after `body` returns, so joining a flagged entry in a later `start` waits
  // at most for the thread's exit. The returned copy of `stop` shares its stop state with the one
  // kept in the entry.
  entries_.emplace_back(stop, std::thread([body = std::move(body), token = stop.get_token(), done] {
                          body(token);
                          done->store(true);
                        }),
                        done);
  return stop;
}

}  // namespace orvane
