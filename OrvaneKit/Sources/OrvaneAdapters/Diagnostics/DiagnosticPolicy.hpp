#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "OrvaneAdapters/Diagnostics/DiagnosticPolicyConfiguration.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticWallClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Decides how much diagnostic detail is recorded: the current mode with its
// expiry, 1-in-N sampling of the high-volume operations, and per-minute caps
// on traces, samples per trace and failures per operation.
//
// Windows are minutes of the monotonic diagnostics clock (counted from the
// runtime's creation); the per-window tables are emptied lazily by the first
// decision of a new window. A detailed or profile mode lapses to standard when
// currentMode() finds its monotonic deadline passed; no timer runs. Called
// from any thread; the clocks are never read with the lock held.
class DiagnosticPolicy {
 public:
  static constexpr std::uint64_t kWindowNs = 60'000'000'000ull;

  struct CurrentMode {
    DiagnosticMode mode = DiagnosticMode::standard;
    std::optional<std::chrono::system_clock::time_point> expires;  // detailed and profile only

    friend bool operator==(const CurrentMode&, const CurrentMode&) = default;
  };

  // Applies setMode(mode) at once, so that a temporary mode's lifetime starts
  // at creation.
  DiagnosticPolicy(DiagnosticMode mode, DiagnosticPolicyConfiguration configuration,
                   DiagnosticClock clock, DiagnosticWallClock wallClock);
  DiagnosticPolicy(const DiagnosticPolicy&) = delete;
  DiagnosticPolicy& operator=(const DiagnosticPolicy&) = delete;

  // Switches to `mode`; switching to the mode in force restarts its lifetime.
  void setMode(DiagnosticMode mode);

  // The mode and its expiry, after a lapse that is due.
  CurrentMode currentMode();

  // Diagnostics are enabled in every mode but off.
  bool isEnabled();

  // Whether an event of `operation` in `trace` (none without a trace context)
  // is recorded individually.
  bool admits(DiagnosticOperation operation, const std::optional<UUID>& trace);

  // Whether one more failure of `operation` is recorded individually in the
  // current window, whatever the mode.
  bool admitsFailure(DiagnosticOperation operation);

  const DiagnosticPolicyConfiguration& configuration() const { return configuration_; }

  // The twelve high-volume operations whose events are sampled.
  static const std::array<DiagnosticOperation, 12>& sampledOperations();
  static bool isSampled(DiagnosticOperation operation);

 private:
  struct State {
    DiagnosticMode mode = DiagnosticMode::standard;
    std::optional<std::chrono::system_clock::time_point> expires;
    std::optional<std::uint64_t> deadline;  // the lapse, on the monotonic clock
    std::uint64_t counter = 0;
    std::unordered_map<UUID, std::int64_t> traceCounts;
    std::unordered_map<DiagnosticOperation, std::int64_t> failureCounts;
    std::uint64_t window = 0;
  };

  // With the lock held: empties the tables when `window` is a new one.
  void enterWindow(std::uint64_t window);

  std::mutex mutex_;
  State state_;
  const DiagnosticClock clock_;
  const DiagnosticWallClock wallClock_;
  const DiagnosticPolicyConfiguration configuration_;
};

}  // namespace orvane
