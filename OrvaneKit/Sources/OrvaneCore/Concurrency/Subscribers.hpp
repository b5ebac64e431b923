#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"

namespace orvane {

// The live subscribers of an in-process broadcast, each with a stream of its
// own. A subscriber leaves when its stream terminates (destroyed, cancelled or
// finished); the registry may be gone by then. Copies share the registry; all
// members may be called from any thread at once.
template <class T>
class Subscribers {
 public:
  using Continuation = typename AsyncStream<T>::Continuation;

  // Registers `continuation` before returning, so that a value broadcast
  // right after is not lost, and removes it when its stream terminates, after
  // running `onLeave` (which must not throw).
  void add(Continuation continuation, std::function<void()> onLeave = {}) const {
    const std::uint64_t id = [&] {
      std::lock_guard lock(state_->mutex);
      const std::uint64_t next = state_->nextID++;
      state_->members.insert_or_assign(next, continuation);
      return next;
    }();
    std::weak_ptr<State> weakState = state_;
    continuation.onTermination([weakState, id, onLeave = std::move(onLeave)] {
      if (onLeave) onLeave();
      auto state = weakState.lock();
      if (!state) return;
      // Moved out so that the continuation is released outside the lock.
      Continuation removed;
      std::lock_guard lock(state->mutex);
      auto found = state->members.find(id);
      if (found == state->members.end()) return;
      removed = std::move(found->second);
      state->members.erase(found);
    });
  }

  // Hands `value` to every current subscriber, outside the lock; never waits
  // for one.
  void broadcast(const T& value) const {
    std::vector<Continuation> targets;
    {
      std::lock_guard lock(state_->mutex);
      targets.reserve(state_->members.size());
      for (const auto& [id, continuation] : state_->members) targets.push_back(continuation);
    }
    for (const auto& continuation : targets) continuation.yield(value);
  }

  std::size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->members.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::uint64_t nextID = 0;
    std::unordered_map<std::uint64_t, Continuation> members;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvane
