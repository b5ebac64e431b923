#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"

namespace orvane {

// Lets one user at a time hold a key and queues the others, first come, first
// served, per key; different keys never wait for each other. Waiting ends
// early with CancellationError when the waiter's stop token is requested.
//
// Shared between threads. The state is guarded by one mutex, held only for
// each change; `resolved` callbacks and the wake-up of waiting callers always
// happen after it is left, so a callback may take locks of its own or touch
// the gate.
//
// Destroying the gate fails every caller still queued with CancellationError
// (after calling its `resolved` with that error), so that nobody waits for a
// release that can no longer come.
template <class Key, class Hash = std::hash<Key>>
class ChannelGate final {
 public:
  // Hears how an acquisition that reached the queue ended: nullptr when the
  // key was granted, else the error the acquisition fails with. It runs
  // before the caller resumes, on whichever thread decides the outcome (the
  // releasing thread when the key is handed over, the cancelling thread on a
  // stop request). It must not throw.
  using Resolved = std::function<void(std::exception_ptr)>;

  ChannelGate() : state_(std::make_shared<State>()) {}

  ~ChannelGate() {
    std::vector<Waiter> abandoned;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
      for (auto& [key, list] : state_->waiters) {
        for (auto& waiter : list) abandoned.push_back(std::move(waiter));
      }
      state_->waiters.clear();
    }
    for (auto& waiter : abandoned) resume(waiter, false);
  }

  ChannelGate(const ChannelGate&) = delete;
  ChannelGate& operator=(const ChannelGate&) = delete;

  // Returns once the caller holds `key`; the caller gives it back with
  // release(). Throws CancellationError when `stop` is requested before the
  // key is granted (a stop that comes after the grant changes nothing: the
  // caller holds the key). A caller stopped before it calls this fails at
  // once, and its `resolved` is not called; every other call ends with one
  // call of `resolved`.
  void acquire(const Key& key, const std::stop_token& stop, Resolved resolved = {}) {
    // The thread may outlive the gate while it waits (see the destructor), so
    // it touches only the shared state from here on.
    const std::shared_ptr<State> state = state_;
    checkCancellation(stop);
    std::uint64_t id = 0;
    {
      std::lock_guard lock(state->mutex);
      id = ++state->nextID;
    }
    Reply<void> continuation;
    // Installed before the caller is queued: a stop request that comes before
    // the queueing finds nothing to remove, and the queueing step sees it.
    std::stop_callback onStop(stop, [state, key, id] { cancel(*state, key, id); });
    std::optional<std::exception_ptr> outcome;
    {
      std::lock_guard lock(state->mutex);
      if (stop.stop_requested() || state->closed) {
        outcome = std::make_exception_ptr(CancellationError{});
      } else if (state->held.insert(key).second) {
        outcome = nullptr;
      } else {
        state->waiters[key].push_back(Waiter{id, continuation, std::move(resolved)});
      }
    }
    if (outcome) {
      if (resolved) resolved(*outcome);
      if (*outcome) std::rethrow_exception(*outcome);
      return;
    }
    // No stop token here: a stop request reaches the waiter through onStop,
    // which takes it out of the queue first, so that a key handed over at the
    // same moment is never lost.
    continuation.wait();
  }

  // Hands `key` to its oldest waiter, or frees it when nobody waits. Never
  // fails; releasing a key that is not held does nothing.
  void release(const Key& key) noexcept {
    std::optional<Waiter> next;
    {
      std::lock_guard lock(state_->mutex);
      auto entry = state_->waiters.find(key);
      if (entry != state_->waiters.end() && !entry->second.empty()) {
        // The key stays held: it now belongs to the waiter.
        next.emplace(std::move(entry->second.front()));
        entry->second.pop_front();
        if (entry->second.empty()) state_->waiters.erase(entry);
      } else {
        if (entry != state_->waiters.end()) state_->waiters.erase(entry);
        state_->held.erase(key);
      }
    }
    if (next) resume(*next, true);
  }

  // Whether some user holds `key` now.
  bool isHeld(const Key& key) const {
    std::lock_guard lock(state_->mutex);
    return state_->held.contains(key);
  }

  // How many callers wait for `key` now.
  std::size_t waiterCount(const Key& key) const {
    std::lock_guard lock(state_->mutex);
    auto entry = state_->waiters.find(key);
    return entry == state_->waiters.end() ? 0 : entry->second.size();
  }

 private:
  struct Waiter {
    std::uint64_t id = 0;
    Reply<void> continuation;
    Resolved resolved;
  };

  struct State {
    mutable std::mutex mutex;
    // Invariant: a key with waiters is held; a key leaves `held` only when it
    // is released with nobody waiting.
    std::unordered_set<Key, Hash> held;
    std::unordered_map<Key, std::deque<Waiter>, Hash> waiters;
    // The last waiter identifier handed out; identifiers start at 1.
    std::uint64_t nextID = 0;
    bool closed = false;
  };

  // Takes the waiter `id` out of the key's queue and fails it. Finding
  // nothing is normal: the caller is not queued yet (the queueing step then
  // sees the stop) or already holds the key.
  static void cancel(State& state, const Key& key, std::uint64_t id) {
    std::optional<Waiter> removed;
    {
      std::lock_guard lock(state.mutex);
      auto entry = state.waiters.find(key);
      if (entry == state.waiters.end()) return;
      auto& list = entry->second;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
          removed.emplace(std::move(*it));
          list.erase(it);
          break;
        }
      }
      if (list.empty()) state.waiters.erase(entry);
    }
    if (removed) resume(*removed, false);
  }

  // A wait ends in a grant or in cancellation. The callback hears first, then
  // the caller wakes (with an error object of its own).
  static void resume(Waiter& waiter, bool granted) {
    if (granted) {
      if (waiter.resolved) waiter.resolved(nullptr);
      waiter.continuation.succeed();
    } else {
      if (waiter.resolved) waiter.resolved(std::make_exception_ptr(CancellationError{}));
      waiter.continuation.cancel();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace orvane
