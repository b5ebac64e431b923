#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

namespace {

// The epoll key of the posted-work eventfd; watches count up from 1.
constexpr std::uint64_t kWakeKey = 0;

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// What the thread works on. The thread holds it too, so that a loop released
// on its own thread (its last owner let go inside a block) can leave the
// thread to finish the block and end by itself.
struct HidrawEventLoop::Core {
  struct Work {
    std::shared_ptr<DiagnosticSpan> schedule;
    std::optional<DiagnosticOrigin> origin;
    std::optional<TraceContext> traceContext;
    std::function<void()> body;
  };

  struct Watch {
    int fd = -1;
    std::shared_ptr<FdHandler> handler;
    FileDescriptor owned;  // the timerfd of a timer; empty for the caller's descriptors
  };

  explicit Core(Diagnostics port) : diagnostics(std::move(port)) {
    epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
    if (!epoll) throwErrno("epoll_create1");
    wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) throwErrno("eventfd");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeKey;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, wake.get(), &event) != 0) throwErrno("epoll_ctl");
  }

  void signal() const {
    const std::uint64_t one = 1;
    // A full counter already guarantees a wake-up, so a failed write loses nothing.
    [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
  }

  // False when the loop has ended; the work is then dropped by the caller.
  bool enqueue(Work& work) {
    {
      std::lock_guard lock(mutex);
      if (ended) return false;
      queue.push_back(std::move(work));
    }
    signal();
    return true;
  }

  void execute(Work& work) const {
    work.schedule->end(DiagnosticOutcome::success);
    TaskContext::OriginScope originScope(work.origin);
    TaskContext::TraceScope traceScope(work.traceContext);
    try {
      diagnostics.trace(DiagnosticOperation::hidExecution, currentDiagnosticOriginOrBackground(),
                        DiagnosticMetrics{}, work.body);
    } catch (const std::exception&) {
      // Posted work reports its failures itself; one that escapes must not
      // end the thread that every keyboard depends on.
    }
  }

  void runPosted(const std::stop_token& stop) {
    std::uint64_t count = 0;
    [[maybe_unused]] auto drained = ::read(wake.get(), &count, sizeof count);
    std::vector<Work> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(queue);
    }
    // Work posted by this batch lands in the next one, after every block
    // posted before it.
    for (auto& work : batch) {
      if (stop.stop_requested()) return;
      execute(work);
      work.body = nullptr;  // release what the block captured before the next one runs
    }
  }

  void dispatch(std::uint64_t key, std::uint32_t events) {
    auto found = watches.find(key);
    if (found == watches.end()) return;  // unwatched earlier in this batch
    const auto handler = found->second.handler;
    try {
      (*handler)(events);
    } catch (const std::exception&) {
      // As for posted work: the thread outlives a failing handler.
    }
  }

  WatchID watch(int fd, std::uint32_t events, FdHandler handler, FileDescriptor owned) {
    const WatchID id = nextWatch++;
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0) throwErrno("epoll_ctl");
    watches.emplace(id,
                    Watch{fd, std::make_shared<FdHandler>(std::move(handler)), std::move(owned)});
    return id;
  }

  void unwatch(WatchID id) {
    auto found = watches.find(id);
    if (found == watches.end()) return;
    // The descriptor is still open here (callers unwatch before they close),
    // so it is taken out of the set by its number.
    ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, found->second.fd, nullptr);
    // Erased after the handler (held by dispatch while it runs) returns.
    watches.erase(found);
  }

  void loop(const std::stop_token& stop) {
    threadID.store(std::this_thread::get_id());
    std::vector<epoll_event> events(32);
    while (!stop.stop_requested()) {
      const int count =
          ::epoll_wait(epoll.get(), events.data(), static_cast<int>(events.size()), -1);
      if (count < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < count && !stop.stop_requested(); ++i) {
        if (events[i].data.u64 == kWakeKey) {
          runPosted(stop);
        } else {
          dispatch(events[i].data.u64, events[i].events);
        }
      }
    }
    std::vector<Work> dropped;
    {
      std::lock_guard lock(mutex);
      ended = true;
      dropped.swap(queue);
    }
    // Dropped here, on the HID thread, so that what they hold is released
    // where it lives; waiters hear `disconnected`.
    dropped.clear();
    watches.clear();
  }

  Diagnostics diagnostics;
  FileDescriptor epoll;
  FileDescriptor wake;
  std::atomic<std::thread::id> threadID{};

  std::mutex mutex;
  std::vector<Work> queue;
  bool ended = false;

  // HID thread only.
  std::unordered_map<WatchID, Watch> watches;
  WatchID nextWatch = kWakeKey + 1;
};

HidrawEventLoop::HidrawEventLoop(std::string name, Diagnostics diagnostics)
    : diagnostics_(diagnostics), core_(std::make_shared<Core>(std::move(diagnostics))) {
  thread_ = std::jthread([core = core_](std::stop_token stop) { core->loop(stop); });
  if (name.size() > 15) name.resize(15);
  ::pthread_setname_np(thread_.native_handle(), name.c_str());
}

HidrawEventLoop::~HidrawEventLoop() {
  thread_.request_stop();
  core_->signal();
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Released by a block on the HID thread itself: joining would wait for
    // this very call. The thread holds the core, sees the stop once the
    // block returns and ends on its own.
    thread_.detach();
  }
}

bool HidrawEventLoop::isLoopThread() const {
  return core_->threadID.load() == std::this_thread::get_id();
}

void HidrawEventLoop::post(std::function<void()> body) {
  const auto traceContext = TraceContext::current();
  const auto origin = currentDiagnosticOrigin();
  Core::Work work{diagnostics_.begin(DiagnosticOperation::hidSchedule, traceContext,
                                     origin.value_or(DiagnosticOrigin::background)),
                  origin, traceContext, std::move(body)};
  if (!work.schedule) work.schedule = DiagnosticSpan::inert();
  // Refused work is destroyed here, on the poster's thread.
  core_->enqueue(work);
}

HidrawEventLoop::WatchID HidrawEventLoop::watch(int fd, std::uint32_t events, FdHandler handler) {
  return core_->watch(fd, events, std::move(handler), FileDescriptor{});
}

void HidrawEventLoop::unwatch(WatchID id) { core_->unwatch(id); }

HidrawEventLoop::WatchID HidrawEventLoop::addTimer(std::chrono::nanoseconds delay,
                                                   std::function<void()> action) {
  FileDescriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!timer) throwErrno("timerfd_create");
  if (delay < std::chrono::nanoseconds(1)) delay = std::chrono::nanoseconds(1);  // 0 would disarm
  itimerspec setting{};
  setting.it_value.tv_sec = static_cast<time_t>(delay.count() / 1'000'000'000);
  setting.it_value.tv_nsec = static_cast<long>(delay.count() % 1'000'000'000);
  if (::timerfd_settime(timer.get(), 0, &setting, nullptr) != 0) throwErrno("timerfd_settime");
  const int fd = timer.get();
  Core* core = core_.get();
  auto id = std::make_shared<WatchID>(0);
  *id = core->watch(
      fd, EPOLLIN,
      [core, id, action = std::move(action)](std::uint32_t) mutable {
        // One-shot: the timer is gone before the action runs, so that the
        // action may add timers of its own.
        auto fire = std::move(action);
        core->unwatch(*id);
        fire();
      },
      std::move(timer));
  return *id;
}

void HidrawEventLoop::cancelTimer(WatchID id) { core_->unwatch(id); }

}  // namespace orvane
