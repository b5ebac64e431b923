#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneFeatures/Dependencies/PreferencesStore.hpp"

namespace orvane {

// A preferences domain held in memory, empty at first: the store of the
// user settings in tests and previews, which must never touch the user's
// real preferences.
class InMemoryPreferencesStore final : public PreferencesStore {
 public:
  std::optional<Json> value(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

  void setValue(std::string_view key, Json value) override {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Json, std::less<>> values_;
};

}  // namespace orvane
