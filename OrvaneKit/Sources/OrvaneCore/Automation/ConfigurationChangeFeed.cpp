#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"

#include <vector>

namespace orvane {

ConfigurationChangeFeed::ConfigurationChangeFeed() : state_(std::make_shared<State>()) {}

AsyncStream<ExternalConfigurationChange> ConfigurationChangeFeed::changes() {
  auto [stream, continuation] = AsyncStream<ExternalConfigurationChange>::make(
      BufferingPolicy::bufferingNewest(kBufferedChanges));
  const UUID id = UUID::random();
  {
    std::lock_guard lock(state_->mutex);
    state_->subscribers.insert_or_assign(id, continuation);
  }
  // The hook holds the state weakly: a feed that is gone has nothing to remove.
  std::weak_ptr<State> weakState = state_;
  continuation.onTermination([weakState, id] {
    auto state = weakState.lock();
    if (!state) return;
    AsyncStream<ExternalConfigurationChange>::Continuation removed;
    {
      std::lock_guard lock(state->mutex);
      auto found = state->subscribers.find(id);
      if (found == state->subscribers.end()) return;
      removed = std::move(found->second);
      state->subscribers.erase(found);
    }
  });
  return std::move(stream);
}

void ConfigurationChangeFeed::publish(const ExternalConfigurationChange& change) {
  std::vector<AsyncStream<ExternalConfigurationChange>::Continuation> targets;
  {
    std::lock_guard lock(state_->mutex);
    targets.reserve(state_->subscribers.size());
    for (const auto& [id, continuation] : state_->subscribers) targets.push_back(continuation);
  }
  for (const auto& continuation : targets) continuation.yield(change);
}

std::size_t ConfigurationChangeFeed::subscriberCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->subscribers.size();
}

}  // namespace orvane
