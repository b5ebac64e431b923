/*
 * Implements mode expiry and sampling decisions behind one mutex, with clocks read before locking.
 * setMode turns the configured duration into a wall-clock expiry and a monotonic deadline.
 * currentMode lapses the mode once that deadline is reached. admits and admitsFailure both reset
 * per-minute tables when a new window begins, then apply the sampling divisor and the trace,
 * per-trace and per-operation caps.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicy.hpp"

#include <algorithm>

namespace orvane {

DiagnosticPolicy::DiagnosticPolicy(DiagnosticMode mode, DiagnosticPolicyConfiguration configuration,
                                   DiagnosticClock clock, DiagnosticWallClock wallClock)
    : clock_(std::move(clock)),
      wallClock_(std::move(wallClock)),
      configuration_(std::move(configuration)) {
  state_.mode = mode;
  setMode(mode);
}

const std::array<DiagnosticOperation, 12>& DiagnosticPolicy::sampledOperations() {
  static const std::array<DiagnosticOperation, 12> operations = {
      DiagnosticOperation::channelResume, DiagnosticOperation::hidSchedule,
      DiagnosticOperation::hidExecution,  DiagnosticOperation::hidSend,
      DiagnosticOperation::mailbox,       DiagnosticOperation::vendorExchange,
      DiagnosticOperation::otaACK,        DiagnosticOperation::otaProgress,
      DiagnosticOperation::keyDecode,     DiagnosticOperation::keyDispatch,
      DiagnosticOperation::keyPipeline,   DiagnosticOperation::keyStream};
  return operations;
}

bool DiagnosticPolicy::isSampled(DiagnosticOperation operation) {
  const auto& operations = sampledOperations();
  return std::find(operations.begin(), operations.end(), operation) != operations.end();
}

void DiagnosticPolicy::setMode(DiagnosticMode mode) {
  // Only detailed and profile have a lifetime; every other mode clears any expiry left from
  // before.
  std::optional<std::chrono::nanoseconds> duration;
  if (mode == DiagnosticMode::detailed) duration = configuration_.detailedDuration;
  if (mode == DiagnosticMode::profile) duration = configuration_.profileDuration;
  const std::uint64_t now = clock_.now();
  const auto wall = wallClock_();

  std::lock_guard lock(mutex_);
  state_.mode = mode;
  if (!duration) {
    state_.expires.reset();
    state_.deadline.reset();
    return;
  }
  const std::uint64_t ns = saturatingNanoseconds(*duration);
  // With the default 15 minutes, ns is 900e9, so expires is 900 seconds after the wall time read
  // above.
  state_.expires = addSeconds(wall, static_cast<double>(ns) / 1e9);
  state_.deadline = now + ns;  // wraps, as the monotonic arithmetic does everywhere
}

DiagnosticPolicy::CurrentMode DiagnosticPolicy::currentMode() {
  const std::uint64_t now = clock_.now();
  std::lock_guard lock(mutex_);
  // For example, detailed set at monotonic 5e9 has deadline 905e9; the first call at or after
  // 905e9 drops to standard and clears both times.
  if (state_.deadline && now >= *state_.deadline) {
    state_.mode = DiagnosticMode::standard;
    state_.expires.reset();
    state_.deadline.reset();
  }
  return CurrentMode{state_.mode, state_.expires};
}

// Goes through currentMode, so it can also perform a due lapse.
bool DiagnosticPolicy::isEnabled() { return currentMode().mode != DiagnosticMode::off; }

void DiagnosticPolicy::enterWindow(std::uint64_t window) {
  // Both tables are cleared together, and only on a window change; the sampling counter is never
  // reset.
  if (window == state_.window) return;
  state_.window = window;
  state_.failureCounts.clear();
  state_.traceCounts.clear();
}

bool DiagnosticPolicy::admits(DiagnosticOperation operation, const std::optional<UUID>& trace) {
  const DiagnosticMode mode = currentMode().mode;
  if (mode == DiagnosticMode::off) return false;
  // Unsampled operations are recorded in every enabled mode. Sampled ones are refused in standard
  // mode and sampled only in the other modes.
  if (!isSampled(operation)) return true;
  if (mode == DiagnosticMode::standard) return false;

  // The window is the whole minute of the monotonic clock, e.g. now 125e9 gives window 2.
  const std::uint64_t window = clock_.now() / kWindowNs;
  // A divisor of 0 is treated as 1, which admits every pass.
  const std::uint64_t divisor = std::max<std::uint64_t>(configuration_.detailSampleDivisor, 1);
  std::lock_guard lock(mutex_);
  enterWindow(window);
  state_.counter += 1;
  // The counter is shared by all sampled operations and traces. With 64, passes 64, 128 and so on
  // get through.
  if (state_.counter % divisor != 0) return false;
  if (!trace) return true;
  auto found = state_.traceCounts.find(*trace);
  if (found == state_.traceCounts.end()) {
    // A full window takes no new trace; traces already in it go on.
    if (static_cast<std::int64_t>(state_.traceCounts.size()) >= configuration_.tracesPerWindow) {
      return false;
    }
    if (configuration_.samplesPerTrace <= 0) return false;
    state_.traceCounts.emplace(*trace, 1);
    return true;
  }
  // With the default of 256, a trace's 257th admitted sample in one window is refused; the shared
  // counter has still advanced.
  if (found->second >= configuration_.samplesPerTrace) return false;
  found->second += 1;
  return true;
}

// Ignores the mode, so failures are capped the same way even when diagnostics are off.
bool DiagnosticPolicy::admitsFailure(DiagnosticOperation operation) {
  const std::uint64_t window = clock_.now() / kWindowNs;
  std::lock_guard lock(mutex_);
  enterWindow(window);
  // Indexing inserts a zero count for a new operation.
  std::int64_t& count = state_.failureCounts[operation];
  if (count >= configuration_.failuresPerOperation) {
    // With a cap of zero or less, the zero entry just inserted is removed again, so refused
    // operations leave no entries behind.
    if (count == 0) state_.failureCounts.erase(operation);
    return false;
  }
  // With the default of 30, the 31st failure of an operation in one minute is refused.
  count += 1;
  return true;
}

}  // namespace orvane
