#include "OrvanePosix/EventLoop.hpp"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

namespace {

// The epoll keys of the loop's own descriptors; watches and timers count up
// from kFirstID, never reusing an ID, so that a stale event of a descriptor
// unwatched earlier in the same batch finds nothing.
constexpr EventLoop::ID kWakeKey = 0;
constexpr EventLoop::ID kTimerKey = 1;
constexpr EventLoop::ID kFirstID = 2;

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

template <class F>
void runGuarded(F&& body) {
  try {
    body();
  } catch (const std::exception&) {
    // The block, handler or timer reports its own failures; one that escapes
    // must not end the thread that everything on it depends on.
  }
}

}  // namespace

// What the thread works on. The thread holds it too, so that a loop released
// on its own thread can leave the thread to finish the block and end by itself.
struct EventLoop::Core {
  using Clock = std::chrono::steady_clock;

  Core(std::string name, WorkWrapper wrapper) : name(std::move(name)), wrapper(std::move(wrapper)) {
    epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
    if (!epoll) throwErrno("epoll_create1");
    wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) throwErrno("eventfd");
    timer.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (!timer) throwErrno("timerfd_create");
    for (auto [fd, key] : {std::pair{wake.get(), kWakeKey}, std::pair{timer.get(), kTimerKey}}) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = key;
      if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0) throwErrno("epoll_ctl");
    }
  }

  void signal() const {
    const std::uint64_t one = 1;
    // A full counter already guarantees a wake-up, so a failed write loses nothing.
    [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
  }

  bool post(Work work) {
    if (!work) return false;
    if (wrapper) work = wrapper(std::move(work));
    {
      std::lock_guard lock(mutex);
      if (ended) return false;  // released by the caller, on its thread
      queue.push_back(std::move(work));
    }
    signal();
    return true;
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
    for (Work& work : batch) {
      if (stop.stop_requested()) return;
      runGuarded(work);
      work = nullptr;  // what the block captured goes before the next one runs
    }
  }

  ID watch(int fd, std::uint32_t events, FdHandler handler) {
    const ID id = nextID++;
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0) throwErrno("epoll_ctl");
    watches.emplace(id, Watch{fd, std::make_shared<FdHandler>(std::move(handler))});
    return id;
  }

  void modify(ID id, std::uint32_t events) {
    auto found = watches.find(id);
    if (found == watches.end()) return;
    epoll_event event{};
    event.events = events;
    event.data.u64 = id;
    ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, found->second.fd, &event);
  }

  void unwatch(ID id) {
    auto found = watches.find(id);
    if (found == watches.end()) return;
    // The descriptor is still open here (owners unwatch before they close),
    // so it is taken out of the set by its number.
    ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, found->second.fd, nullptr);
    // A handler that runs now is held by dispatch until it returns.
    watches.erase(found);
  }

  void dispatch(ID id, std::uint32_t events) {
    auto found = watches.find(id);
    if (found == watches.end()) return;  // unwatched earlier in this batch
    const auto handler = found->second.handler;
    runGuarded([&] { (*handler)(events); });
  }

  ID addTimer(std::chrono::nanoseconds delay, Work action) {
    const ID id = nextID++;
    const auto now = Clock::now();
    // Saturates: a delay too long to represent is a timer that never fires.
    const auto due = delay >= Clock::time_point::max() - now
                         ? Clock::time_point::max()
                         : now + std::chrono::duration_cast<Clock::duration>(delay);
    timers.emplace(id, Timer{due, std::move(action)});
    dueTimers.emplace(due, id);
    if (dueTimers.begin()->second == id) armTimer();
    return id;
  }

  void cancelTimer(ID id) {
    auto found = timers.find(id);
    if (found == timers.end()) return;
    dueTimers.erase({found->second.due, id});
    timers.erase(found);
    // The timerfd may still go off for it; it then finds nothing due and is
    // set for the next one.
  }

  // Sets the timerfd for the earliest timer, or disarms it.
  void armTimer() {
    itimerspec setting{};
    if (!dueTimers.empty()) {
      auto left = dueTimers.begin()->first - Clock::now();
      // A zero setting would disarm it.
      if (left < std::chrono::nanoseconds(1)) left = std::chrono::nanoseconds(1);
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      setting.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
      setting.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    }
    ::timerfd_settime(timer.get(), 0, &setting, nullptr);
  }

  void fireTimers(const std::stop_token& stop) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] auto drained = ::read(timer.get(), &expirations, sizeof expirations);
    while (!dueTimers.empty() && !stop.stop_requested()) {
      const auto [due, id] = *dueTimers.begin();
      if (due > Clock::now()) break;
      dueTimers.erase(dueTimers.begin());
      // One-shot: gone before its action runs, so that the action may add
      // timers of its own.
      auto found = timers.find(id);
      Work action = std::move(found->second.action);
      timers.erase(found);
      runGuarded(action);
    }
    armTimer();
  }

  void loop(const std::stop_token& stop) {
    threadID.store(std::this_thread::get_id());
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    std::array<epoll_event, 64> events{};
    while (!stop.stop_requested()) {
      const int count =
          ::epoll_wait(epoll.get(), events.data(), static_cast<int>(events.size()), -1);
      if (count < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int index = 0; index < count && !stop.stop_requested(); ++index) {
        const epoll_event& event = events[static_cast<std::size_t>(index)];
        if (event.data.u64 == kWakeKey) {
          runPosted(stop);
        } else if (event.data.u64 == kTimerKey) {
          fireTimers(stop);
        } else {
          dispatch(event.data.u64, event.events);
        }
      }
    }
    std::vector<Work> dropped;
    {
      std::lock_guard lock(mutex);
      ended = true;
      dropped.swap(queue);
    }
    // Released here, on the loop thread, where what they hold lives; waiters
    // in run() hear Stopped.
    dropped.clear();
    watches.clear();
    timers.clear();
    dueTimers.clear();
  }

  struct Watch {
    int fd = -1;
    std::shared_ptr<FdHandler> handler;
  };
  struct Timer {
    Clock::time_point due;
    Work action;
  };

  const std::string name;
  const WorkWrapper wrapper;
  FileDescriptor epoll;
  FileDescriptor wake;
  FileDescriptor timer;
  std::atomic<std::thread::id> threadID{};

  std::mutex mutex;  // guards the two below
  std::vector<Work> queue;
  bool ended = false;

  // Loop thread only.
  std::unordered_map<ID, Watch> watches;
  std::unordered_map<ID, Timer> timers;
  std::set<std::pair<Clock::time_point, ID>> dueTimers;
  ID nextID = kFirstID;
};

bool EventLoop::Poster::post(Work work) const {
  auto core = core_.lock();
  return core && core->post(std::move(work));
}

EventLoop::EventLoop(std::string name, WorkWrapper wrapper)
    : core_(std::make_shared<Core>(std::move(name), std::move(wrapper))),
      thread_([core = core_](std::stop_token stop) { core->loop(stop); }) {}

EventLoop::~EventLoop() {
  thread_.request_stop();
  core_->signal();
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Released by a block on the loop thread itself: joining would wait for
    // this very call. The thread holds the core, sees the stop once the
    // block returns and ends on its own.
    thread_.detach();
  }
}

bool EventLoop::isLoopThread() const {
  return core_->threadID.load() == std::this_thread::get_id();
}

bool EventLoop::post(Work work) { return core_->post(std::move(work)); }

EventLoop::Poster EventLoop::poster() const { return Poster(core_); }

EventLoop::ID EventLoop::watch(int fd, std::uint32_t events, FdHandler handler) {
  return core_->watch(fd, events, std::move(handler));
}

void EventLoop::modify(ID id, std::uint32_t events) { core_->modify(id, events); }

void EventLoop::unwatch(ID id) { core_->unwatch(id); }

EventLoop::ID EventLoop::addTimer(std::chrono::nanoseconds delay, Work action) {
  return core_->addTimer(delay, std::move(action));
}

void EventLoop::cancelTimer(ID id) { core_->cancelTimer(id); }

}  // namespace orvane
