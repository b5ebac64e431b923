#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/SerialQueue.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Serialises configuration writes per keyboard and coalesces bursts of them.
// Each keyboard has a lane with at most one running and one pending work
// item; a change that arrives while an item is pending is merged into it, so
// however many callers pile up, a keyboard never has more than two writes
// outstanding. Each caller waits for the result of the item that carries its
// change.
//
// The writer also follows the connected keyboards that discovery publishes:
// it refuses changes for keyboards that are gone or were re-enumerated with
// other vendor interfaces, and fails the callers still waiting for them with
// OrvaneError::disconnected.
//
// Its state belongs to its own serial queue; each work item's operation runs
// on a thread of its own, so different keyboards are written in parallel.
class KeyboardConfigurationWriter {
 public:
  // Carries out one work item: writes the intent to the keyboard and returns
  // the configuration it holds afterwards. Runs with the item's origin and
  // trace context bound, and with a stop token (TaskContext) that is
  // requested when the keyboard leaves or the writer is destroyed.
  using Operation =
      std::function<KeyboardConfiguration(const ConfigurationIntent&, const KeyboardSummary&)>;

  explicit KeyboardConfigurationWriter(Operation operation);
  // Each work item is the configurator's apply: it validates the change,
  // writes it over the vendor protocol and reads it back.
  explicit KeyboardConfigurationWriter(KeyboardConfigurator configurator);

  // Fails every caller still waiting with CancellationError, requests a stop
  // of every running operation and waits for them to end.
  ~KeyboardConfigurationWriter();

  KeyboardConfigurationWriter(const KeyboardConfigurationWriter&) = delete;
  KeyboardConfigurationWriter& operator=(const KeyboardConfigurationWriter&) = delete;

  // Records the connected keyboards (those with their model's vendor
  // interface) and retires the lanes of keyboards that left or now show other
  // vendor interfaces: their operation is stopped and their callers fail with
  // OrvaneError::disconnected at once. Returns once that is done.
  void updateConnected(const std::vector<KeyboardSummary>& keyboards);

  // Queues the change on the keyboard's lane and waits for the configuration
  // the keyboard holds after the work item that carries it; that item's error
  // passes through unchanged. Fails with OrvaneError::disconnected, queueing
  // nothing, when a connected list has arrived (an empty one too) that does
  // not name the keyboard with the summary's vendor interfaces; before the
  // first list every keyboard is accepted. A caller stopped before its change
  // is queued fails with CancellationError; once queued it waits for its
  // item, which a later stop neither withdraws nor cancels (other callers may
  // share it), and which always ends: in its operation's result, or with
  // disconnected when the keyboard leaves, or with CancellationError when the
  // writer is destroyed.
  KeyboardConfiguration apply(const ConfigurationIntent& intent, const KeyboardSummary& keyboard,
                              const std::stop_token& stop);
  // As above with the current task's stop token.
  KeyboardConfiguration apply(const ConfigurationIntent& intent, const KeyboardSummary& keyboard);

  // What a keyboard's lane holds now (for tests and diagnostics).
  struct LaneSnapshot {
    bool running = false;           // an operation runs (or was stopped and has not ended)
    std::size_t activeWaiters = 0;  // callers of the running item
    std::optional<ConfigurationIntent> pendingIntent;
    std::optional<KeyboardSummary> pendingKeyboard;
    std::size_t pendingWaiters = 0;

    friend bool operator==(const LaneSnapshot&, const LaneSnapshot&) = default;
  };
  // None when the keyboard has no lane.
  std::optional<LaneSnapshot> lane(KeyboardID keyboard) const;

 private:
  struct Work {
    UUID token;
    KeyboardSummary keyboard;
    ConfigurationIntent intent;
    std::vector<Reply<KeyboardConfiguration>> waiters;  // in arrival order
    std::optional<DiagnosticOrigin> origin;
    std::optional<TraceContext> trace;
  };

  // Invariant: a lane exists only while it has a task or pending work; a
  // pending item never waits while the lane has no task; `active` is set
  // exactly while `task` is.
  struct Lane {
    std::optional<Work> active;
    std::optional<Work> pending;
    std::optional<std::jthread> task;
  };

  // These run on the queue.
  void pump(KeyboardID keyboard);
  void finish(KeyboardID keyboard, const UUID& token,
              const std::optional<KeyboardConfiguration>& value, const std::exception_ptr& error);

  const Operation operation_;
  std::optional<std::unordered_set<KeyboardID>> connected_;  // absent until the first list
  std::unordered_map<KeyboardID, std::vector<std::uint64_t>> interfaces_;
  std::unordered_map<KeyboardID, Lane> lanes_;
  bool closing_ = false;
  // Last: destroyed first, so that no queued item outlives the state above.
  mutable SerialQueue queue_;
};

}  // namespace orvane
