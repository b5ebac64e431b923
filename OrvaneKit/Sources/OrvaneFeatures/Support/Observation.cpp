/*
 * Keeps callbacks under increasing ids in a shared registry. Each Observation ends its own entry
 * through a weak reference, so ending it after the list is gone does nothing. notify() takes a
 * snapshot of the ids, then looks each one up again under the lock and calls it outside the lock,
 * so a callback may add or end observers.
 */
#include "OrvaneFeatures/Support/Observation.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {

struct ObserverList::Registry {
  std::mutex mutex;
  std::uint64_t nextID = 1;
  std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> callbacks;
};

ObserverList::ObserverList() : registry_(std::make_shared<Registry>()) {}

Observation ObserverList::add(std::function<void()> callback) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(registry_->mutex);
    id = registry_->nextID++;
    registry_->callbacks.emplace(
        id, std::make_shared<const std::function<void()>>(std::move(callback)));
  }
  return Observation([weakRegistry = std::weak_ptr<Registry>(registry_), id] {
    auto registry = weakRegistry.lock();
    if (!registry) return;
    // Because it is declared before the lock guard, it is destroyed after the unlock, so the
    // callback's captures are never destroyed while the mutex is held.
    std::shared_ptr<const std::function<void()>> removed;  // released outside the lock
    std::lock_guard lock(registry->mutex);
    if (auto found = registry->callbacks.find(id); found != registry->callbacks.end()) {
      removed = std::move(found->second);
      registry->callbacks.erase(found);
    }
  });
}

void ObserverList::notify() const {
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard lock(registry_->mutex);
    ids.reserve(registry_->callbacks.size());
    for (const auto& [id, callback] : registry_->callbacks) ids.push_back(id);
  }
  for (const std::uint64_t id : ids) {
    std::shared_ptr<const std::function<void()>> callback;
    {
      std::lock_guard lock(registry_->mutex);
      auto found = registry_->callbacks.find(id);
      if (found == registry_->callbacks.end()) continue;  // ended by an earlier callback
      // The shared copy keeps the callback alive while it runs, even if it ends its own
      // observation.
      callback = found->second;
    }
    (*callback)();
  }
}

std::size_t ObserverList::count() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->callbacks.size();
}

}  // namespace orvane
