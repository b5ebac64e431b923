#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePosix/EventLoop.hpp"

namespace orvane {

// The HID event loop: the one thread of the process on which all hidraw and
// udev work runs. It plays the role the design gives a run-loop thread with
// its perform-on-thread requests: an EventLoop, waiting on the udev
// monitor, every open hidraw node and its timers. Posted work runs one block
// at a time in posting order, traced as hidSchedule (the wait for the thread)
// and hidExecution (the body), with the poster's trace context and origin
// bound around it; file descriptor handlers and timers run on the same
// thread, between blocks.
//
// The loop never blocks on a device: every descriptor it watches is
// non-blocking. The owner joins the thread by destroying the loop; work still
// queued then is dropped, and a caller waiting in run() gets
// OrvaneError::disconnected.
class HidrawEventLoop {
 public:
  using WatchID = EventLoop::ID;
  using FdHandler = EventLoop::FdHandler;

  // Starts the thread, named `name` (cut to the platform's 15 bytes).
  // Throws std::system_error when the loop cannot be made.
  HidrawEventLoop(std::string name, Diagnostics diagnostics);

  const Diagnostics& diagnostics() const { return *diagnostics_; }
  bool isLoopThread() const { return loop_.isLoopThread(); }

  // Queues `body` for the HID thread and returns at once; the body never runs
  // inline, also not when posted from the HID thread itself.
  void post(std::function<void()> body) { loop_.post(std::move(body)); }

  // Runs `body` on the HID thread and waits for it without a time limit;
  // returns its result or rethrows its error. Called on the HID thread it runs
  // the body at once, since waiting there could never end.
  template <class F>
  std::invoke_result_t<F&> run(F body) {
    try {
      return loop_.run(std::move(body));
    } catch (const EventLoop::Stopped&) {
      throw OrvaneError::disconnected();
    }
  }

  // HID thread only; as EventLoop's.
  WatchID watch(int fd, std::uint32_t events, FdHandler handler) {
    return loop_.watch(fd, events, std::move(handler));
  }
  void unwatch(WatchID id) { loop_.unwatch(id); }
  WatchID addTimer(std::chrono::nanoseconds delay, std::function<void()> action) {
    return loop_.addTimer(delay, std::move(action));
  }
  void cancelTimer(WatchID id) { loop_.cancelTimer(id); }

 private:
  // Shared with the blocks in flight: a block that outlives the loop (it
  // released the loop itself) still ends its span.
  std::shared_ptr<const Diagnostics> diagnostics_;
  EventLoop loop_;
};

}  // namespace orvane
