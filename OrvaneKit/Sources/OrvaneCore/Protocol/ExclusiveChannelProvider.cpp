/*
 * Opens a channel in three steps: first the in-process gate of (keyboard, usage page), then a
 * `session` lease from the device lock, then the wrapped provider's channel. If a step fails, what
 * the earlier steps took is given back in reverse order and the error is rethrown. On success the
 * channel is wrapped in a GatedChannel whose releaser ends the held span, releases the lease and
 * then frees the gate key. Diagnostics follow the same path: channelQueue covers the wait for the
 * gate, channelHeld runs from the grant to the release, and channelResume and channelOpen are
 * recorded between them.
 */
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticSpan.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

namespace {

void combine(std::size_t& seed, std::uint64_t value) {
  // Mixes the value's hash into the running seed using shifts of the seed itself, so the order in
  // which fields are fed changes the result.
  seed ^= std::hash<std::uint64_t>{}(value) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

// Fails `span` with the error in flight (or with `error`), classified as the
// span's own failure path does.
void failSpan(DiagnosticSpan& span, std::exception_ptr error) {
  // Rethrowing recovers the error's type, so a std::exception can be passed to span.fail() and
  // keep its own classification.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    span.fail(failure);
  } catch (...) {
    // Anything that is not a std::exception ends the span as an unknown failure.
    span.end(DiagnosticOutcome::failed, {}, DiagnosticFailure::unknown);
  }
}

}  // namespace

// Feeds the same four fields that identify a Key. Keys that differ only in usage page therefore
// hash apart, which matches their separate gating.
std::size_t ExclusiveChannelProvider::Key::Hash::operator()(const Key& key) const noexcept {
  std::size_t seed = 0;
  combine(seed, key.keyboard.vendorID);
  combine(seed, key.keyboard.productID);
  combine(seed, key.keyboard.locationID);
  combine(seed, key.usagePage);
  return seed;
}

ExclusiveChannelProvider::ExclusiveChannelProvider(std::shared_ptr<ReportChannelProvider> base,
                                                   std::shared_ptr<Gate> gate,
                                                   std::shared_ptr<DeviceLockPort> lock,
                                                   Diagnostics diagnostics)
    : base_(std::move(base)),
      gate_(std::move(gate)),
      lock_(std::move(lock)),
      diagnostics_(std::move(diagnostics)) {}

std::shared_ptr<HIDReportChannel> ExclusiveChannelProvider::openChannel(KeyboardID keyboard,
                                                                        std::uint16_t usagePage,
                                                                        std::uint8_t reportID,
                                                                        std::stop_token stop) {
  // Captured on the caller's thread, because the grant callback may run on the thread that
  // releases the key, where the current context differs.
  const std::optional<TraceContext> taskTrace = TraceContext::current();
  const DiagnosticOrigin origin = currentDiagnosticOriginOrBackground();

  const std::shared_ptr<DiagnosticSpan> queueSpan =
      diagnostics_.isEnabled()
          ? diagnostics_.begin(DiagnosticOperation::channelQueue, taskTrace, origin,
                               DiagnosticMetrics{.usagePage = usagePage, .reportID = reportID})
          : DiagnosticSpan::inert();
  // Later spans and events nest under the queue span when it has a context (diagnostics enabled);
  // otherwise they use the task's own trace.
  const std::optional<TraceContext> trace = queueSpan->context() ? queueSpan->context() : taskTrace;

  // Filled by the grant, which may run on the releasing thread; the gate
  // calls it before acquire() returns, so the slot may live on this stack.
  struct Grant {
    // The grant may be written on the releasing thread and is read on this one after acquire()
    // returns, so both sides take this mutex.
    std::mutex mutex;
    std::shared_ptr<DiagnosticSpan> heldSpan = DiagnosticSpan::inert();
    std::uint64_t grantedAt = 0;
  } grant;

  const Key key{keyboard, usagePage};
  // Captures by reference. The gate calls it at most once, before acquire() returns or throws; it
  // is not called when the stop was requested before the call.
  auto resolved = [&](std::exception_ptr error) {
    if (error) {
      // A cancellation while queued fails the queue span; the catch block below then finds the
      // span already ended.
      failSpan(*queueSpan, error);
      return;
    }
    // The held span starts at the moment of the grant, so channelHeld includes the time before
    // this thread resumes.
    auto heldSpan = diagnostics_.isEnabled()
                        ? diagnostics_.begin(DiagnosticOperation::channelHeld, trace, origin)
                        : DiagnosticSpan::inert();
    {
      std::lock_guard lock(grant.mutex);
      grant.heldSpan = std::move(heldSpan);
      grant.grantedAt = diagnostics_.now();
    }
    // The queue span ends only after the held span has begun, so the two spans leave no gap
    // between them.
    queueSpan->end(DiagnosticOutcome::success, {}, std::nullopt);
  };
  try {
    gate_->acquire(key, stop, resolved);
  } catch (...) {
    // Does nothing when the callback has already ended the span.
    failSpan(*queueSpan, std::current_exception());
    throw;
  }

  // If the key was free, the callback ran on this thread inside acquire(); in either case the
  // values are complete by now.
  std::shared_ptr<DiagnosticSpan> heldSpan;
  std::uint64_t grantedAt = 0;
  {
    std::lock_guard lock(grant.mutex);
    heldSpan = grant.heldSpan;
    grantedAt = grant.grantedAt;
  }
  // Measures the delay between the grant and this thread resuming, clamped at zero. For example,
  // grantedAt 1000 and resumedAt 1500 give 500 ns; resumedAt 900 gives 0.
  const std::uint64_t resumedAt = diagnostics_.now();
  if (diagnostics_.isEnabled()) {
    diagnostics_.emit(
        DiagnosticOperation::channelResume, trace, origin, std::nullopt,
        DiagnosticMetrics{.durationNs = resumedAt >= grantedAt ? resumedAt - grantedAt : 0});
  }

  // Held as a shared_ptr because the releaser lambda must be copyable to fit in a std::function,
  // and a lambda holding a unique_ptr is not.
  std::shared_ptr<DeviceLease> lease;
  try {
    // Taken only after the gate grant. Within this process, each (keyboard, usage page) therefore
    // has at most one caller waiting on the device lock.
    lease = lock_->acquire(keyboard, DeviceLockPurpose::session, stop);
  } catch (...) {
    // The queue span has already ended successfully, so only the held span records this failure.
    // Releasing the gate then hands the key to the next waiter.
    failSpan(*heldSpan, std::current_exception());
    gate_->release(key);
    throw;
  }

  std::shared_ptr<HIDReportChannel> channel;
  try {
    // Sets the trace for the wrapped provider's work, so what it records nests under this open.
    TaskContext::TraceScope scope(trace);
    channel = diagnostics_.trace(DiagnosticOperation::channelOpen, origin, [&] {
      return base_->openChannel(keyboard, usagePage, reportID, stop);
    });
  } catch (...) {
    failSpan(*heldSpan, std::current_exception());
    // Reverse order of taking: the lease first, then the gate key.
    if (lease) lease->release();
    gate_->release(key);
    throw;
  }

  // The releaser keeps its own copy of the gate pointer, so releasing still works if this provider
  // has been destroyed. The key is freed last, after the lease.
  return std::make_shared<GatedChannel>(
      std::move(channel), [heldSpan, lease = std::move(lease), gate = gate_, key] {
        heldSpan->end(DiagnosticOutcome::success, {}, std::nullopt);
        if (lease) lease->release();
        gate->release(key);
      });
}

}  // namespace orvane
