/*
 * Keeps flash records in a vector under one mutex; append inserts at the front, so records()
 * copies them newest first.
 */
#include "OrvaneTestSupport/InMemoryFlashLog.hpp"

namespace orvane::testing {

std::vector<FirmwareFlashRecord> InMemoryFlashLog::records() {
  std::lock_guard lock(mutex_);
  return records_;
}

void InMemoryFlashLog::append(const FirmwareFlashRecord& record) {
  std::lock_guard lock(mutex_);
  // A failing append throws before it inserts, leaving the history unchanged.
  if (failure_) throw *failure_;
  records_.insert(records_.begin(), record);
}

void InMemoryFlashLog::fail(std::optional<OrvaneError> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

}  // namespace orvane::testing
