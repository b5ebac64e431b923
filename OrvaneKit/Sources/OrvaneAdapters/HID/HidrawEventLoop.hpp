#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// The HID event loop: the one thread of the process on which all hidraw and
// udev work runs. It plays the role the design gives a run-loop thread with
// its perform-on-thread requests: one std::jthread waiting in epoll on the
// posted-work eventfd, the udev monitor, every open hidraw node and timerfd
// timers. Posted work runs one block at a time in posting order, with the
// poster's trace context and origin bound around it; file descriptor handlers
// and timers run on the same thread, between blocks.
//
// The loop never blocks on a device: every descriptor it watches is
// non-blocking. The owner joins the thread by destroying the loop; work still
// queued then is dropped, and a caller waiting in run() gets
// OrvaneError::disconnected.
class HidrawEventLoop {
 public:
  using WatchID = std::uint64_t;
  // Called with the epoll event bits of the descriptor.
  using FdHandler = std::function<void(std::uint32_t events)>;

  // Starts the thread, named `name` (cut to the platform's 15 bytes).
  // Throws std::system_error when epoll or the eventfd cannot be created.
  HidrawEventLoop(std::string name, Diagnostics diagnostics);
  ~HidrawEventLoop();
  HidrawEventLoop(const HidrawEventLoop&) = delete;
  HidrawEventLoop& operator=(const HidrawEventLoop&) = delete;

  const Diagnostics& diagnostics() const { return diagnostics_; }
  bool isLoopThread() const;

  // Queues `body` for the HID thread and returns at once; the body never runs
  // inline, also not when posted from the HID thread itself. Traced as
  // hidSchedule (the wait for the thread) and hidExecution (the body).
  void post(std::function<void()> body);

  // Runs `body` on the HID thread and waits for it without a time limit;
  // returns its result or rethrows its error. Called on the HID thread it runs
  // the body at once, since waiting there could never end.
  template <class F>
  std::invoke_result_t<F&> run(F body);

  // HID thread only. Watches `fd` (level-triggered) for `events` until
  // unwatch; the loop does not own the descriptor, and its owner unwatches it
  // before closing it. Throws std::system_error when epoll refuses it.
  WatchID watch(int fd, std::uint32_t events, FdHandler handler);
  // HID thread only. Stops watching; unknown IDs are ignored. Safe inside
  // any handler, also the watch's own.
  void unwatch(WatchID id);

  // HID thread only. Runs `action` once on the HID thread after `delay`
  // (a timerfd on the monotonic clock). Throws std::system_error when no
  // timer can be made.
  WatchID addTimer(std::chrono::nanoseconds delay, std::function<void()> action);
  // HID thread only. A timer that has fired or is unknown is ignored.
  void cancelTimer(WatchID id);

 private:
  struct Core;

  Diagnostics diagnostics_;
  std::shared_ptr<Core> core_;
  std::jthread thread_;
};

template <class F>
std::invoke_result_t<F&> HidrawEventLoop::run(F body) {
  using Result = std::invoke_result_t<F&>;
  if (isLoopThread()) return body();
  // The result is moved out to the caller, so that nothing the body returns
  // (a channel, say) is released later on the HID thread. Work dropped unrun
  // (the loop is going away) breaks the promise.
  auto promise = std::make_shared<std::promise<Result>>();
  auto future = promise->get_future();
  post([promise, body = std::move(body)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        body();
        promise->set_value();
      } else {
        promise->set_value(body());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  promise.reset();
  try {
    return future.get();
  } catch (const std::future_error& error) {
    if (error.code() != std::future_errc::broken_promise) throw;
    throw OrvaneError::disconnected();
  }
}

}  // namespace orvane
