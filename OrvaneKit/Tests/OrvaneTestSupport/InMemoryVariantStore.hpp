#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareVariantStore.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::testing {

// Saved firmware variants in memory, by identifier. Thread-safe; reads and
// saves can be told to fail.
class InMemoryVariantStore final : public FirmwareVariantStore {
 public:
  std::vector<FirmwareVariant> variants() override;
  void save(const FirmwareVariant& variant) override;
  void remove(const UUID& id) override;

  // What is stored now.
  std::map<UUID, FirmwareVariant> stored() const;
  // Puts a variant in place without counting a save.
  void put(const FirmwareVariant& variant);
  // The saves that succeeded.
  int saveCount() const;
  // Every later read and save throws `failure` until it is cleared.
  void fail(std::optional<OrvaneError> failure);

 private:
  mutable std::mutex mutex_;
  std::map<UUID, FirmwareVariant> variants_;
  int saves_ = 0;
  std::optional<OrvaneError> failure_;
};

}  // namespace orvane::testing
