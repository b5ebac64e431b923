/*
 * The key tester's reducer. Each action passes through the binding reducer and then core. Task
 * marks the section on screen and reads the access; granted access leads to StartCapture, which
 * starts the capture and shortcut-suppression effects only while the section is on screen, the
 * keyboard is connected and access is granted. The capture effect streams key events, sending each
 * and waiting until it is counted, and sends CaptureEnded when the stream finishes or fails. count
 * updates the held and tested sets, the peak and the newest-first log. ViewDisappeared cancels
 * both effects by their CancelID.
 */
#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {
namespace {

// The layout comes from the catalog row matching vendor and product IDs; an unknown model has
// none, and both key counts are then 0.
std::optional<KeyboardLayout> layoutOf(const KeyboardSummary& keyboard) {
  if (const KeyboardModel* model =
          KeyboardModel::findRow(keyboard.id.vendorID, keyboard.id.productID)) {
    return model->layout;
  }
  return std::nullopt;
}

// The time from the event's capture to now, when diagnostics are recording.
void emitLatency(const Diagnostics& diagnostics, DiagnosticOperation operation,
                 const DiagnosticStamp& stamp) {
  // Measured at the call; nothing is emitted while diagnostics are off.
  const std::uint64_t latency = diagnostics.elapsed(stamp);
  if (!diagnostics.isEnabled()) return;
  diagnostics.emit(operation, stamp.context, currentDiagnosticOriginOrBackground(), std::nullopt,
                   DiagnosticMetrics{.durationNs = latency});
}

// Example: A down, B down, A up leaves pressed {B}, tested {A, B}, maxSimultaneous 2 and
// eventCount 3.
void count(KeyTestFeature::State& state, const KeyEvent& event) {
  state.eventCount += 1;
  if (event.isDown) {
    state.pressed.insert(event.usage);
    state.tested.insert(event.usage);
    state.maxSimultaneous =
        std::max(state.maxSimultaneous, static_cast<std::int64_t>(state.pressed.size()));
  } else {
    // An up for a key held before the capture began finds nothing to erase; ups never touch
    // tested.
    state.pressed.erase(event.usage);
  }
  // The gap in milliseconds: a previous stamp of 1'000'000 ns and this one at 3'500'000 ns give
  // 2.5.
  std::optional<double> gap;
  if (state.lastTimestamp) {
    // Unsigned on purpose: a clock that went backwards gives a huge gap, never
    // a negative one.
    gap = static_cast<double>(event.timestamp - *state.lastTimestamp) / 1'000'000.0;
  }
  state.lastTimestamp = event.timestamp;
  // Newest first at index 0; once there are 41 entries, resize drops the oldest.
  state.log.insert(state.log.begin(),
                   KeyTestFeature::LoggedEvent{state.eventCount, event.usage,
                                               state.label(event.usage), event.isDown, gap});
  if (state.log.size() > KeyTestFeature::State::logLimit) {
    state.log.resize(KeyTestFeature::State::logLimit);
  }
}

}  // namespace

// Reads this->keyboard, not the parameter, which is already moved from; keyboard is declared
// before layout, so it is initialised first.
KeyTestFeature::State::State(KeyboardSummary keyboard)
    : keyboard(std::move(keyboard)), layout(layoutOf(this->keyboard)) {}

std::string KeyTestFeature::State::label(const HIDUsage& usage) const {
  if (layout) {
    if (auto key = layout->key(usage); key && !key->label.empty()) return key->label;
  }
  // The space bar's fallback text when the layout gives no label.
  if (usage == HIDUsage::keyboard(0x2C)) return "Space";
  return usage.description();
}

std::int64_t KeyTestFeature::State::totalKeyCount() const {
  if (!layout) return 0;
  return static_cast<std::int64_t>(
      std::count_if(layout->keys().begin(), layout->keys().end(),
                    [](const KeyCap& key) { return key.usage.has_value(); }));
}

std::int64_t KeyTestFeature::State::testedKeyCount() const {
  if (!layout) return 0;
  // Tested usages that no layout key carries are not counted, so this can differ from
  // tested.size().
  return static_cast<std::int64_t>(std::count_if(
      layout->keys().begin(), layout->keys().end(),
      [this](const KeyCap& key) { return key.usage && tested.contains(*key.usage); }));
}

KeyTestFeature::E KeyTestFeature::reduce(State& state, const Action& action) {
  // combine hands each action to bindingReducer and then to core; bindingChanged reads
  // suppressAppShortcuts expecting the binding reducer to have applied the new value.
  return combine(state, action, bindingReducer<State>(),
                 [this](State& s, const Action& a) { return core(s, a); });
}

KeyTestFeature::E KeyTestFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const BindingAction<State>& binding) { return bindingChanged(state, binding); },
          [&](const Task&) {
            // Set before the access read, so the StartCapture that a granted answer sends passes
            // the isOnScreen check.
            state.isOnScreen = true;
            return checkAccess();
          },
          [&](const AccessChecked& checked) -> E {
            state.access = checked.status;
            // Any other status starts nothing; a running capture is left as it is.
            if (checked.status == InputMonitoringStatus::granted) return E::send(StartCapture{});
            return {};
          },
          [&](const RequestAccessTapped&) {
            // The client function is captured by value, so the effect does not touch the feature
            // itself.
            return E::run([request = dependencies_->keyTestClient.requestAccess](Send<Action> send,
                                                                                 std::stop_token) {
              TaskContext::OriginScope origin(DiagnosticOrigin::keytest);
              send(AccessResponse{request()});
            });
          },
          // Whatever the answer says, the access is read again: it is the truth.
          [&](const AccessResponse&) {
            // Set whatever the answer was; the access is then read again by checkAccess.
            state.accessRequested = true;
            return checkAccess();
          },
          [&](const OpenSettingsTapped&) {
            return E::run([open = dependencies_->keyTestClient.openAccessSettings](
                              Send<Action>, std::stop_token) { open(); });
          },
          [&](const StartCapture&) { return startCapture(state); },
          [&](const KeyEvent& key) -> E {
            count(state, key.event);
            return {};
          },
          [&](const CaptureEnded& ended) -> E {
            // The key source has stopped, so suppression is cancelled too. A clean end carries no
            // message and so clears captureError.
            state.isCapturing = false;
            state.pressed.clear();
            state.captureError = ended.message;
            return E::cancel(CancelID::suppress);
          },
          [&](const KeyboardUpdated& updated) { return keyboardUpdated(state, updated); },
          [&](const ViewDisappeared&) -> E {
            state.isOnScreen = false;
            state.isCapturing = false;
            state.pressed.clear();
            // No more up events will arrive, so held keys are cleared; tested, the log and the
            // counts are kept.
            return E::merge(E::cancel(CancelID::capture), E::cancel(CancelID::suppress));
          },
          [&](const ResetTapped&) -> E {
            // A running capture keeps going; only the results start over.
            state.pressed.clear();
            state.tested.clear();
            state.maxSimultaneous = 0;
            state.eventCount = 0;
            state.log.clear();
            state.lastTimestamp.reset();
            return {};
          },
      },
      action);
}

KeyTestFeature::E KeyTestFeature::bindingChanged(const State& state,
                                                 const BindingAction<State>& binding) const {
  // While capturing, the toggle starts or stops suppression at once; otherwise startCapture picks
  // up the value later.
  if (binding.sets(&State::suppressAppShortcuts) && state.isCapturing) {
    return suppression(state.suppressAppShortcuts);
  }
  return {};
}

KeyTestFeature::E KeyTestFeature::startCapture(State& state) const {
  // Every condition must hold; StartCapture can arrive from a reconnection or a late access answer
  // when one no longer does.
  if (!state.isOnScreen || !state.isConnected || state.access != InputMonitoringStatus::granted) {
    return {};
  }
  state.isCapturing = true;
  state.captureError.reset();
  // Both effects run together; each replaces its own running counterpart because of
  // cancelInFlight.
  return E::merge(capture(state.keyboard.id), suppression(state.suppressAppShortcuts));
}

KeyTestFeature::E KeyTestFeature::keyboardUpdated(State& state,
                                                  const KeyboardUpdated& updated) const {
  const bool wasConnected = state.isConnected;
  // No summary means the keyboard is gone; state.keyboard keeps the last summary.
  state.isConnected = updated.summary.has_value();
  if (updated.summary) state.keyboard = *updated.summary;
  // Only the change from disconnected to connected restarts a capture, and startCapture still
  // checks isOnScreen.
  if (!wasConnected && state.isConnected && state.access == InputMonitoringStatus::granted) {
    return E::send(StartCapture{});
  }
  return {};
}

KeyTestFeature::E KeyTestFeature::checkAccess() const {
  // A plain read of the device nodes' permissions, kept off the main thread
  // like every client call.
  return E::run([status = dependencies_->keyTestClient.accessStatus](
                    Send<Action> send, std::stop_token) { send(AccessChecked{status()}); });
}

KeyTestFeature::E KeyTestFeature::capture(const KeyboardID& keyboard) const {
  return E::run(
      [keyEvents = dependencies_->keyTestClient.keyEvents, diagnostics = dependencies_->diagnostics,
       keyboard](Send<Action> send, std::stop_token stop) {
        // The key source's own capture span and the events below carry it.
        TaskContext::OriginScope origin(DiagnosticOrigin::keytest);
        try {
          auto stream = keyEvents(keyboard);
          // next(stop) yields none when the stream ends, which leads to the clean CaptureEnded
          // below.
          while (auto element = stream.next(stop)) {
            // A cancellation that arrives while waiting for the next element returns without
            // reporting anything.
            if (stop.stop_requested()) return;
            if (element->stamp)
              emitLatency(diagnostics, DiagnosticOperation::keyDispatch, *element->stamp);
            // One event at a time: the next is taken once this one is counted.
            send.andWait(KeyEvent{element->value}, stop);
            if (element->stamp)
              emitLatency(diagnostics, DiagnosticOperation::keyPipeline, *element->stamp);
          }
          // A clean end carries no message, so captureError is cleared.
          send(CaptureEnded{std::nullopt});
        } catch (const CancellationError& error) {
          // Only this capture's own cancellation is silent; the stream
          // giving up on its own is a failure like any other.
          if (stop.stop_requested()) return;
          send(CaptureEnded{Error::current(error).userFacingMessage()});
        } catch (const std::exception& error) {
          send(CaptureEnded{Error::current(error).userFacingMessage()});
        }
      },
      {.id = CancelID::capture, .cancelInFlight = true});
}

KeyTestFeature::E KeyTestFeature::suppression(bool on) const {
  // Off cancels a running suppression; on replaces it.
  if (!on) return E::cancel(CancelID::suppress);
  return E::run(
      [suppress = dependencies_->keyTestClient.suppressAppKeyEvents](Send<Action>,
                                                                     std::stop_token) {
        // Returns once this effect is cancelled (the task's stop token).
        suppress();
      },
      {.id = CancelID::suppress, .cancelInFlight = true});
}

}  // namespace orvane
