/*
 * Keeps variants in a map by id under a mutable mutex, so the const test accessors can lock too;
 * variants() copies them out in the map's key order.
 */
#include "OrvaneTestSupport/InMemoryVariantStore.hpp"

namespace orvane::testing {

std::vector<FirmwareVariant> InMemoryVariantStore::variants() {
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  std::vector<FirmwareVariant> list;
  for (const auto& [id, variant] : variants_) list.push_back(variant);
  return list;
}

void InMemoryVariantStore::save(const FirmwareVariant& variant) {
  std::lock_guard lock(mutex_);
  if (failure_) throw *failure_;
  // Counted only after the failure check, so saveCount leaves out saves that threw.
  ++saves_;
  variants_.insert_or_assign(variant.id, variant);
}

void InMemoryVariantStore::remove(const UUID& id) {
  std::lock_guard lock(mutex_);
  // remove does not check the set failure, and erasing an absent id does nothing.
  variants_.erase(id);
}

std::map<UUID, FirmwareVariant> InMemoryVariantStore::stored() const {
  std::lock_guard lock(mutex_);
  return variants_;
}

void InMemoryVariantStore::put(const FirmwareVariant& variant) {
  std::lock_guard lock(mutex_);
  // Skips both the failure and the count, so tests can seed the store.
  variants_.insert_or_assign(variant.id, variant);
}

int InMemoryVariantStore::saveCount() const {
  std::lock_guard lock(mutex_);
  return saves_;
}

void InMemoryVariantStore::fail(std::optional<OrvaneError> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

}  // namespace orvane::testing
