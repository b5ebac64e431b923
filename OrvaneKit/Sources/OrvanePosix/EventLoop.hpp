#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace orvane {

// One thread that waits for work: posted blocks, readiness of watched file
// descriptors and timers. It is the thread that owns a set of descriptors
// (the HID thread with its device nodes and udev monitor, the control server
// with its listening socket and connections), so that their handlers run one
// at a time, in one place, and need no lock among themselves.
//
// Underneath is an epoll set with an eventfd for posted work and a single
// timerfd that serves every timer, all made when the loop starts: adding a
// timer or posting work never needs a new descriptor, so a process that has
// run out of them can still back off and retry.
//
// Posted blocks run in posting order, each as the wrapper made it on the
// posting thread: a loop whose blocks need what travels with the poster's
// task (its trace context, its origin) is given a wrapper that carries it, as
// the HID thread's does. Handlers and timers run between blocks. A
// std::exception escaping a block, handler or timer is dropped, so that the
// thread outlives it.
//
// Destroying the loop ends the thread after the block, handler or timer that
// runs; blocks still queued are dropped on the loop thread (run() then throws
// Stopped), and so are the handlers and timers. Destroyed by a block on its
// own thread, the loop lets that block finish and the thread end by itself.
class EventLoop {
 public:
  using ID = std::uint64_t;
  using Work = std::function<void()>;
  // Applied to every posted block on the posting thread; the block it returns
  // runs on the loop.
  using WorkWrapper = std::function<Work(Work)>;
  // Called with the epoll event bits of the descriptor.
  using FdHandler = std::function<void(std::uint32_t events)>;

  // run() found the loop ended: its block never ran.
  struct Stopped : std::exception {
    const char* what() const noexcept override { return "event loop stopped"; }
  };

  class Poster;

  // Starts the thread, named `name` (cut to the system's 15 bytes). Throws
  // std::system_error when the epoll set or its descriptors cannot be made.
  explicit EventLoop(std::string name, WorkWrapper wrapper = {});
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool isLoopThread() const;

  // Queues `work` and returns at once; it never runs inline, also not when
  // posted from the loop thread. False (and `work` released here) once the
  // loop has ended.
  bool post(Work work);
  Poster poster() const;

  // Runs `body` on the loop and waits for it without a time limit; returns
  // its result (moved out to the caller) or rethrows its error; throws
  // Stopped when the loop ended first. On the loop thread it runs the body at
  // once, since waiting there could never end.
  template <class F>
  std::invoke_result_t<F&> run(F body);

  // Loop thread only. Watches `fd` (level-triggered) for `events` until
  // unwatch. The loop does not own the descriptor; its owner unwatches it
  // before closing it. Throws std::system_error when epoll refuses it.
  ID watch(int fd, std::uint32_t events, FdHandler handler);
  // Loop thread only. Watches the same descriptor for other events (0: only
  // for the hang-up and error that epoll always reports).
  void modify(ID id, std::uint32_t events);
  // Loop thread only. Unknown IDs are ignored; safe inside any handler, also
  // the watch's own.
  void unwatch(ID id);

  // Loop thread only. Runs `action` once after `delay` (steady clock).
  ID addTimer(std::chrono::nanoseconds delay, Work action);
  // Loop thread only. A timer that has fired or is unknown is ignored.
  void cancelTimer(ID id);

 private:
  struct Core;

  std::shared_ptr<Core> core_;
  std::jthread thread_;
};

// Posts to a loop from any thread, and may outlive it: once the loop has
// ended, post() releases the block at once and answers false.
class EventLoop::Poster {
 public:
  bool post(Work work) const;

 private:
  friend class EventLoop;
  explicit Poster(std::weak_ptr<Core> core) : core_(std::move(core)) {}
  std::weak_ptr<Core> core_;
};

template <class F>
std::invoke_result_t<F&> EventLoop::run(F body) {
  using Result = std::invoke_result_t<F&>;
  if (isLoopThread()) return body();
  // A future hands the result over by moving it, so that nothing the body
  // returns (a channel, say) is released later on the loop thread. Work
  // dropped unrun breaks the promise.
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
    throw Stopped{};
  }
}

}  // namespace orvane
