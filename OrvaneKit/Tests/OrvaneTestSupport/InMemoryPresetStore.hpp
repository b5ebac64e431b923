#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::testing {

// Presets in memory, in the order first saved (a saved preset replaces the
// one with its identifier in place). Thread-safe; can be told to fail.
class InMemoryPresetStore final : public ProfilePresetStore {
 public:
  std::vector<ProfilePreset> list() override;
  void save(const ProfilePreset& preset) override;
  void remove(const UUID& id) override;

  // Every later call throws `failure` until it is cleared.
  void fail(std::optional<OrvaneError> failure);

  // The diagnostics origin bound when the presets were last listed.
  std::optional<DiagnosticOrigin> listedUnder;
  // Runs inside every listing, under the store's lock.
  std::function<void()> onList;

 private:
  std::mutex mutex_;
  std::vector<ProfilePreset> presets_;
  std::optional<OrvaneError> failure_;
};

}  // namespace orvane::testing
