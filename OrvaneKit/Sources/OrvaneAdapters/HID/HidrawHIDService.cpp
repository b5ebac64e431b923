#include "OrvaneAdapters/HID/HidrawHIDService.hpp"

#include <unistd.h>

#include <cerrno>

#include "OrvaneAdapters/HID/HidrawReportChannel.hpp"
#include "OrvaneAdapters/HID/KeyEventSubscription.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

namespace {

constexpr std::size_t kKeyEventBuffer = 512;

}  // namespace

HidrawHIDService::HidrawHIDService(std::shared_ptr<HidrawEventLoop> loop, std::uint16_t vendorID,
                                   HidrawOpener opener)
    : loop_(std::move(loop)),
      state_(std::make_shared<HidrawLoopState>(loop_, vendorID, opener)),
      opener_(std::move(opener)) {
  loop_->post([state = state_] { state->start(); });
}

HidrawHIDService::~HidrawHIDService() {
  try {
    // The block holds no reference of its own: the HID thread lets go of a
    // block only after its caller has moved on, and were it to hold the last
    // reference to the state (and through it to the loop), the loop would end
    // on its own thread, which cannot join itself, instead of being joined by
    // its last owner.
    loop_->run([state = state_.get()] { state->shutdown(); });
  } catch (const OrvaneError&) {
    // The loop ended first; its watches went with it.
  }
}

std::vector<KeyboardSummary> HidrawHIDService::keyboards() {
  try {
    return loop_->run([state = state_] { return state->keyboards(); });
  } catch (const OrvaneError&) {
    return {};
  }
}

bool HidrawHIDService::hotPlugWithin(std::chrono::nanoseconds window) {
  try {
    return loop_->run([state = state_, window] { return state->hotPlugWithin(window); });
  } catch (const OrvaneError&) {
    return false;  // the loop is gone, and discovery with it
  }
}

AsyncStream<std::vector<KeyboardSummary>> HidrawHIDService::updates() {
  auto [stream, continuation] =
      AsyncStream<std::vector<KeyboardSummary>>::make(BufferingPolicy::bufferingNewest(1));
  const auto token = loop_->run([state = state_] { return state->newToken(); });
  continuation.onTermination([weakLoop = std::weak_ptr<HidrawEventLoop>(loop_),
                              weakState = std::weak_ptr<HidrawLoopState>(state_), token] {
    auto loop = weakLoop.lock();
    if (!loop) return;
    loop->post([weakState, token] {
      if (auto state = weakState.lock()) state->unsubscribe(token);
    });
  });
  loop_->post([state = state_, token, continuation = std::move(continuation)]() mutable {
    state->subscribe(token, std::move(continuation));
  });
  return std::move(stream);
}

std::shared_ptr<HIDReportChannel> HidrawHIDService::openChannel(KeyboardID keyboard,
                                                                std::uint16_t usagePage,
                                                                std::uint8_t reportID,
                                                                std::stop_token stop) {
  checkCancellation(stop);
  return loop_->run(
      [state = state_, keyboard, usagePage, reportID]() -> std::shared_ptr<HIDReportChannel> {
        for (auto* interface : state->devices(keyboard)) {
          if (interface->summary.exposes(usagePage)) {
            return HidrawReportChannel::open(*interface, usagePage, reportID, state);
          }
        }
        for (const auto& summary : state->keyboards()) {
          if (summary.id == keyboard) throw OrvaneError::interfaceNotFound(usagePage);
        }
        throw OrvaneError::deviceNotFound(keyboard);
      });
}

AsyncStream<Traced<KeyEvent>> HidrawHIDService::keyEvents(KeyboardID keyboard) {
  auto [stream, continuation] =
      AsyncStream<Traced<KeyEvent>>::make(BufferingPolicy::bufferingNewest(kKeyEventBuffer));
  auto subscription = std::make_shared<KeyEventSubscription>(
      continuation, KeyCaptureDiagnostics(loop_->diagnostics()),
      loop_->run([state = state_] { return state->newToken(); }));
  // The hook keeps the subscription for as long as the stream lives and stops
  // it on the HID thread when the stream ends, whoever ends it.
  continuation.onTermination([weakLoop = std::weak_ptr<HidrawEventLoop>(loop_), subscription] {
    if (auto loop = weakLoop.lock()) loop->post([subscription] { subscription->stop(); });
  });
  loop_->post([state = state_, subscription, keyboard] { subscription->start(keyboard, state); });
  return std::move(stream);
}

InputMonitoringStatus HidrawHIDService::accessStatus() {
  std::vector<std::string> nodes;
  try {
    nodes = loop_->run([state = state_] { return state->devnodes(); });
  } catch (const OrvaneError&) {
    return InputMonitoringStatus::granted;  // nothing present that could refuse
  }
  for (const auto& node : nodes) {
    const int fd = opener_(node);
    if (fd >= 0) {
      const FileDescriptor opened(fd);  // it opens: that was the question
    } else if (fd == -EACCES || fd == -EPERM) {
      return InputMonitoringStatus::denied;
    }
    // Any other failure (the node just went away) says nothing about access.
  }
  return InputMonitoringStatus::granted;
}

bool HidrawHIDService::requestAccess(std::stop_token) {
  const bool granted = accessStatus() == InputMonitoringStatus::granted;
  const auto& diagnostics = loop_->diagnostics();
  if (diagnostics.isEnabled()) {
    diagnostics.emit(DiagnosticOperation::permission, TraceContext::current(),
                     currentDiagnosticOriginOrBackground(),
                     granted ? DiagnosticOutcome::success : DiagnosticOutcome::failed);
  }
  return granted;
}

}  // namespace orvane
