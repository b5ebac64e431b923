#include "Shell/Termination.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace orvane {

struct Termination::Shared {
  Hooks hooks;
  // Main thread only; null once the termination is gone, so that a finish
  // posted by the flush then does nothing.
  Termination* owner = nullptr;
};

Termination::DeadlineWait Termination::after(std::chrono::milliseconds deadline) {
  return [deadline](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
  };
}

Termination::Termination(Hooks hooks, MainThreadPost postToMain, DeadlineWait deadline)
    : shared_(std::make_shared<Shared>(Shared{std::move(hooks), this})),
      postToMain_(std::move(postToMain)),
      deadline_(std::move(deadline)) {}

Termination::~Termination() {
  shared_->owner = nullptr;
  if (flush_.joinable()) flush_.join();
  watchdog_.request_stop();
  if (watchdog_.joinable()) watchdog_.join();
}

void Termination::request(Cause cause) {
  if (!cause_) cause_ = cause;
  if (phase_ != Phase::running) return;
  const Hooks& hooks = shared_->hooks;
  // Refused first: a write is then either admitted already, and waited for
  // below, or never starts.
  if (hooks.refuseFirmwareWrites) hooks.refuseFirmwareWrites();
  if (hooks.isFirmwareWriting && hooks.isFirmwareWriting()) {
    phase_ = Phase::deferred;
    if (hooks.deferralChanged) hooks.deferralChanged(true);
    return;
  }
  begin();
}

void Termination::firmwareActivityChanged() {
  if (phase_ != Phase::deferred) return;
  const Hooks& hooks = shared_->hooks;
  if (hooks.isFirmwareWriting && hooks.isFirmwareWriting()) return;
  if (hooks.deferralChanged) hooks.deferralChanged(false);
  begin();
}

void Termination::begin() {
  phase_ = Phase::stopping;
  armWatchdog();
  const Hooks& hooks = shared_->hooks;
  if (hooks.stopServices) hooks.stopServices();
  if (!hooks.flushDiagnostics) {
    phase_ = Phase::finished;
    if (hooks.finish) hooks.finish();
    return;
  }
  // Off the main thread, which keeps drawing meanwhile; the finish comes
  // back to it.
  flush_ = std::jthread([shared = shared_, post = postToMain_] {
    shared->hooks.flushDiagnostics();
    post([weak = std::weak_ptr<Shared>(shared)] {
      const auto alive = weak.lock();
      // Dropped when the termination is gone or was completed meanwhile.
      if (!alive || !alive->owner || alive->owner->phase_ != Phase::stopping) return;
      alive->owner->phase_ = Phase::finished;
      if (alive->hooks.finish) alive->hooks.finish();
    });
  });
}

void Termination::completeNow() {
  if (phase_ == Phase::stopping || phase_ == Phase::finished) {
    // Stopped already; the flush that runs ends under the deadline.
    if (flush_.joinable()) flush_.join();
    phase_ = Phase::finished;
    return;
  }
  phase_ = Phase::finished;
  armWatchdog();
  const Hooks& hooks = shared_->hooks;
  if (hooks.refuseFirmwareWrites) hooks.refuseFirmwareWrites();
  if (hooks.stopServices) hooks.stopServices();
  if (hooks.flushDiagnostics) hooks.flushDiagnostics();
}

void Termination::armWatchdog() {
  if (watchdog_.joinable()) return;
  watchdog_ = std::jthread([shared = shared_, deadline = deadline_](std::stop_token stop) {
    if (deadline(stop) && shared->hooks.expire) shared->hooks.expire();
  });
}

}  // namespace orvane
