/*
 * Implements the busy counts, the change listener and the scoped Marking that withFirmwareUpdate
 * builds once it holds the lease. The mutex guards only the map and the listener pointer, and the
 * listener is always called after the mutex is released.
 */
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace orvane {

FirmwareActivity::FirmwareActivity(std::shared_ptr<DeviceLockPort> lock) : lock_(std::move(lock)) {
  if (!lock_) throw std::invalid_argument("a firmware activity needs a device lock");
}

bool FirmwareActivity::isBusy(const KeyboardID& keyboard) const {
  std::lock_guard guard(mutex_);
  const auto found = busy_.find(keyboard);
  return found != busy_.end() && found->second > 0;
}

bool FirmwareActivity::isAnyBusy() const {
  std::lock_guard guard(mutex_);
  return !busy_.empty();
}

void FirmwareActivity::setChangeListener(std::function<void()> listener) {
  auto shared =
      listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
  std::lock_guard guard(mutex_);
  listener_ = std::move(shared);
}

void FirmwareActivity::changed() const noexcept {
  std::shared_ptr<const std::function<void()>> listener;
  {
    std::lock_guard guard(mutex_);
    // Copying the pointer keeps this listener alive for the call, even if setChangeListener
    // replaces it meanwhile.
    listener = listener_;
  }
  if (!listener) return;
  try {
    (*listener)();
  } catch (const std::exception&) {
    // Telling is best effort; the write's own outcome is what counts.
  }
}

void FirmwareActivity::mark(const KeyboardID& keyboard) {
  std::lock_guard guard(mutex_);
  // operator[] inserts a count of 0, so a keyboard's first write makes it 1.
  ++busy_[keyboard];
}

void FirmwareActivity::unmark(const KeyboardID& keyboard) noexcept {
  std::lock_guard guard(mutex_);
  const auto found = busy_.find(keyboard);
  // An absent entry counts as 1, so that it stays absent.
  const std::int64_t count = found == busy_.end() ? 0 : found->second - 1;
  // Example: a count of 2 becomes 1 and stays in the map; a count of 1 becomes 0 and the entry is
  // erased.
  if (count < 1) {
    if (found != busy_.end()) busy_.erase(found);
  } else {
    found->second = count;
  }
}

FirmwareActivity::Marking::Marking(FirmwareActivity& activity, KeyboardID keyboard,
                                   std::unique_ptr<DeviceLease> lease)
    : activity_(activity), keyboard_(keyboard), lease_(std::move(lease)) {
  try {
    activity_.mark(keyboard_);
  } catch (...) {
    // The map could not grow: nothing is marked, and the lease goes back.
    if (lease_) lease_->release();
    throw;
  }
  activity_.changed();
}

FirmwareActivity::Marking::~Marking() {
  activity_.unmark(keyboard_);
  if (lease_) lease_->release();
  activity_.changed();
}

}  // namespace orvane
