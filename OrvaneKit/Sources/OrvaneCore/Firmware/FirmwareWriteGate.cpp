/*
 * Keeps the gate's state in one shared block, so that each permit's give-back can still reach it
 * after the gate itself is gone. admit() checks the refusal and counts the write under one lock,
 * then gives the permit a callback that uncounts it. refuse() only sets the flag and calls no
 * listener. After each count change the listener runs outside the lock.
 */
#include "OrvaneCore/Firmware/FirmwareWriteGate.hpp"

#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

namespace orvane {

struct FirmwareWriteGate::Shared {
  mutable std::mutex mutex;
  bool refusing = false;
  std::int64_t admitted = 0;
  std::shared_ptr<const std::function<void()>> listener;

  // Copies the listener under the lock and calls the copy after unlocking, so a listener may call
  // back into the gate, and a replaced one stays alive until its call returns.
  void changed() const noexcept {
    std::shared_ptr<const std::function<void()>> current;
    {
      std::lock_guard guard(mutex);
      current = listener;
    }
    if (!current) return;
    try {
      (*current)();
    } catch (const std::exception&) {
      // Telling is best effort; the write goes on as it is.
    }
  }
};

FirmwareWriteGate::FirmwareWriteGate() : shared_(std::make_shared<Shared>()) {}

std::optional<FirmwareWritePermit> FirmwareWriteGate::admit() {
  {
    std::lock_guard guard(shared_->mutex);
    if (shared_->refusing) return std::nullopt;
    ++shared_->admitted;
  }
  const auto giveBack = [shared = shared_]() noexcept {
    {
      std::lock_guard guard(shared->mutex);
      --shared->admitted;
    }
    shared->changed();
  };
  std::optional<FirmwareWritePermit> permit;
  try {
    permit.emplace(giveBack);
  } catch (...) {
    // The count was already raised, so if making the permit throws, giving it back here keeps
    // hasAdmittedWrites() from staying true for good.
    giveBack();
    throw;
  }
  shared_->changed();
  return permit;
}

void FirmwareWriteGate::refuse() {
  std::lock_guard guard(shared_->mutex);
  shared_->refusing = true;
}

bool FirmwareWriteGate::isRefusing() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->refusing;
}

bool FirmwareWriteGate::hasAdmittedWrites() const {
  std::lock_guard guard(shared_->mutex);
  return shared_->admitted > 0;
}

void FirmwareWriteGate::setChangeListener(std::function<void()> listener) {
  auto shared =
      listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
  std::lock_guard guard(shared_->mutex);
  shared_->listener = std::move(shared);
}

}  // namespace orvane
