#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane {

// Included where the feature is built, not here: the views that include this
// header need none of the clients.
struct Dependencies;

// The key tester of a keyboard's page: while the page is on screen it
// captures the keyboard's key events, keeps the application's own shortcuts
// quiet on request, and counts and logs every key that goes down or up.
//
// The per-keyboard feature builds State(keyboard) for its keyboard, sends
// KeyboardUpdated with every new summary of it (none when it is gone) and
// shows KeyTestView over its scoped store. The view sends Task and
// ViewDisappeared, the three buttons' actions and the binding of
// suppressAppShortcuts; everything else comes from the feature's own effects.
// There are no delegate actions.
class KeyTestFeature {
 public:
  // One line of the event log.
  struct LoggedEvent {
    // eventCount after this event was counted: 1 for the first event after
    // the state's creation or a reset.
    std::int64_t id = 0;
    HIDUsage usage;
    // The key's text at the time of the event (State::label).
    std::string label;
    bool isDown = false;
    // Milliseconds since the previous event of either direction; none for
    // the first event after creation or a reset.
    std::optional<double> deltaMs;

    friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
  };

  struct State {
    // The most entries the log keeps.
    static constexpr std::size_t logLimit = 40;

    // The keyboard under test, with the layout of its catalog model (looked
    // up once, here; later summaries never change it).
    explicit State(KeyboardSummary keyboard);

    KeyboardSummary keyboard;
    bool isConnected = true;
    std::optional<KeyboardLayout> layout;
    // The last known access to the keyboards' input.
    InputMonitoringStatus access = InputMonitoringStatus::undetermined;
    // The section is on screen: from the view's Task to its ViewDisappeared.
    // Capture and suppression run only meanwhile, whatever starts them (a
    // reconnection, a late answer about the access): a capture left running
    // behind another section would swallow the keys typed there.
    bool isOnScreen = false;
    // The user asked for access and it was read again: while it is still
    // missing, the prompt says so (the button gives no other answer).
    bool accessRequested = false;
    bool isCapturing = false;
    // The message of the last capture that failed; cleared when a capture
    // starts or ends without failure.
    std::optional<std::string> captureError;
    // While capturing, keep the application's own key handling quiet: the
    // one field a view binds.
    bool suppressAppShortcuts = true;
    // The usages held down now.
    std::unordered_set<HIDUsage> pressed;
    // Every usage that went down since creation or the last reset.
    std::unordered_set<HIDUsage> tested;
    // The most usages held down at once since creation or the last reset.
    std::int64_t maxSimultaneous = 0;
    // Key events since creation or the last reset.
    std::int64_t eventCount = 0;
    // The latest events, newest first, at most logLimit.
    std::vector<LoggedEvent> log;
    // The timestamp (ns) of the previous event; none after creation or a reset.
    std::optional<std::uint64_t> lastTimestamp;

    // The text of a key in the log: the layout key's label when it has one,
    // "Space" for the space bar, else the usage's text form (0x0007/0xE3).
    std::string label(const HIDUsage& usage) const;
    // The layout's keys that carry a usage (0 without a layout).
    std::int64_t totalKeyCount() const;
    // Those of them whose usage was tested, key by key: two keys of one
    // usage count twice.
    std::int64_t testedKeyCount() const;

    friend bool operator==(const State&, const State&) = default;
  };

  // Actions, in the order of their cases.
  struct AccessChecked {
    InputMonitoringStatus status = InputMonitoringStatus::undetermined;
    friend bool operator==(const AccessChecked&, const AccessChecked&) = default;
  };
  struct AccessResponse {
    bool granted = false;
    friend bool operator==(const AccessResponse&, const AccessResponse&) = default;
  };
  // One key went down or up.
  struct KeyEvent {
    orvane::KeyEvent event;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
  };
  // The capture stopped by itself: no message when its stream finished, else
  // the failure's user message.
  struct CaptureEnded {
    std::optional<std::string> message;
    friend bool operator==(const CaptureEnded&, const CaptureEnded&) = default;
  };
  // From the per-keyboard feature: a new summary, or none when the keyboard
  // has gone. Neither stops a running capture.
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> summary;
    friend bool operator==(const KeyboardUpdated&, const KeyboardUpdated&) = default;
  };
  struct Task {
    friend bool operator==(Task, Task) = default;
  };
  struct ViewDisappeared {
    friend bool operator==(ViewDisappeared, ViewDisappeared) = default;
  };
  struct RequestAccessTapped {
    friend bool operator==(RequestAccessTapped, RequestAccessTapped) = default;
  };
  struct OpenSettingsTapped {
    friend bool operator==(OpenSettingsTapped, OpenSettingsTapped) = default;
  };
  // Starts the capture, or restarts a running one, while the section is on
  // screen.
  struct StartCapture {
    friend bool operator==(StartCapture, StartCapture) = default;
  };
  struct ResetTapped {
    friend bool operator==(ResetTapped, ResetTapped) = default;
  };

  using Action = std::variant<BindingAction<State>, AccessChecked, AccessResponse, KeyEvent,
                              CaptureEnded, KeyboardUpdated, Task, ViewDisappeared,
                              RequestAccessTapped, OpenSettingsTapped, StartCapture, ResetTapped>;

  // The two long-running effects: at most one of each runs per state.
  enum class CancelID { capture, suppress };

  explicit KeyTestFeature(std::shared_ptr<const Dependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  E bindingChanged(const State& state, const BindingAction<State>& binding) const;
  E startCapture(State& state) const;
  E keyboardUpdated(State& state, const KeyboardUpdated& updated) const;
  // The capture of `keyboard`'s key events, replacing a running one.
  E capture(const KeyboardID& keyboard) const;
  // Starts (replacing a running one) or cancels the suppression of the
  // application's own key events.
  E suppression(bool on) const;
  // Reads the access and sends AccessChecked.
  E checkAccess() const;

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
