#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane::testing {

// A diagnostics port for tests: the event-building port over a sink that
// keeps every event, with a clock the test sets and a switch for isEnabled.
// Copies of the port share the recorder's state.
class RecordingDiagnostics {
 public:
  RecordingDiagnostics() : state_(std::make_shared<State>()) {}

  Diagnostics port() const {
    auto state = state_;
    Diagnostics building([state] { return state->now.load(); },
                         [state](const DiagnosticEvent& event) {
                           std::lock_guard lock(state->mutex);
                           state->events.push_back(event);
                         });
    building.isEnabled = [state] {
      state->enabledChecks.fetch_add(1);
      return state->enabled.load();
    };
    return building;
  }

  void setEnabled(bool enabled) { state_->enabled = enabled; }
  void setNow(std::uint64_t now) { state_->now = now; }
  int enabledChecks() const { return state_->enabledChecks.load(); }

  std::vector<DiagnosticEvent> events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }

  std::vector<DiagnosticEvent> events(DiagnosticPhase phase) const {
    std::vector<DiagnosticEvent> result;
    for (auto& event : events()) {
      if (event.phase == phase) result.push_back(event);
    }
    return result;
  }

 private:
  struct State {
    std::atomic<bool> enabled{true};
    std::atomic<std::uint64_t> now{0};
    std::atomic<int> enabledChecks{0};
    std::mutex mutex;
    std::vector<DiagnosticEvent> events;
  };
  std::shared_ptr<State> state_;
};

}  // namespace orvane::testing
