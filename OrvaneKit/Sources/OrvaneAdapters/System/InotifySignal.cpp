#include "OrvaneAdapters/System/InotifySignal.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

namespace {

// A signal file holds a process ID.
constexpr std::size_t kSignalFileLimit = 64;

using Continuation = AsyncStream<CrossProcessSignalPort::Element>::Continuation;

// The process ID a signal file names, or 0 (never a process) when it names
// none, so that an unreadable file still counts as another process's post.
pid_t senderOf(const std::filesystem::path& file) {
  try {
    const std::string text = readRegularFile(file, kSignalFileLimit);
    return parseInteger<pid_t>(text, {.sign = IntegerSign::minus}).value_or(0);
  } catch (const std::system_error&) {
    return 0;
  }
}

}  // namespace

struct InotifySignal::Watcher : std::enable_shared_from_this<Watcher> {
  struct Subscription {
    std::string fileName;
    pid_t self = 0;
    Continuation continuation;
  };

  explicit Watcher(std::filesystem::path directory) : directory(std::move(directory)) {}

  ~Watcher() { stop(); }

  // Under `mutex`: makes sure the directory is watched and the thread runs.
  bool startLocked() {
    if (watching) return true;
    try {
      createDirectories(directory, kPrivateDirectoryMode);
    } catch (const std::system_error&) {
      return false;
    }
    if (!inotify.valid()) {
      inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
      if (!inotify.valid()) return false;
    }
    if (!wake.valid()) {
      wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
      if (!wake.valid()) return false;
    }
    watch = ::inotify_add_watch(inotify.get(), directory.c_str(),
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) return false;
    watching = true;
    if (!thread.joinable()) {
      thread = std::jthread([this] { run(); });
    }
    return true;
  }

  void stop() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
      thread.join();
    }
    std::map<std::uint64_t, Subscription> ended;
    {
      std::lock_guard lock(mutex);
      ended.swap(subscriptions);
    }
    // Ending the streams runs their hooks, which find the watcher gone or
    // their subscription removed; never under the mutex.
    for (auto& [id, subscription] : ended) subscription.continuation.finish();
  }

  std::uint64_t add(std::string fileName, pid_t self, Continuation continuation) {
    std::lock_guard lock(mutex);
    const std::uint64_t id = nextID++;
    subscriptions.emplace(id, Subscription{std::move(fileName), self, std::move(continuation)});
    return id;
  }

  void remove(std::uint64_t id) {
    Subscription removed;
    {
      std::lock_guard lock(mutex);
      auto found = subscriptions.find(id);
      if (found == subscriptions.end()) return;
      removed = std::move(found->second);
      subscriptions.erase(found);
    }
    // `removed` (and its continuation) goes out of scope here, off the mutex.
  }

  void run() {
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      const ssize_t length = ::read(inotify.get(), buffer, sizeof buffer);
      if (length < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;
      }
      std::size_t offset = 0;
      while (offset + sizeof(inotify_event) <= static_cast<std::size_t>(length)) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        const std::size_t size = sizeof(inotify_event) + event->len;
        if (size > static_cast<std::size_t>(length) - offset) break;
        handle(*event);
        offset += size;
      }
    }
  }

  void handle(const inotify_event& event) {
    {
      // Events of a watch given up earlier (the directory was removed and
      // watched afresh) concern nobody now.
      std::lock_guard lock(mutex);
      if ((event.mask & IN_Q_OVERFLOW) == 0 && (!watching || event.wd != watch)) return;
    }
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      // Events were lost: tell everyone to re-read.
      deliver(nullptr);
      return;
    }
    if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
      endAll();
      return;
    }
    if ((event.mask & IN_MOVED_TO) == 0 || event.len == 0) return;
    const std::string name(event.name);  // NUL-padded by the kernel
    deliver(&name);
  }

  // Yields to the subscriptions of `name` (all when null) whose process did
  // not send the signal; never under the mutex.
  void deliver(const std::string* name) {
    std::vector<std::pair<pid_t, Continuation>> targets;
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, subscription] : subscriptions) {
        if (name && subscription.fileName != *name) continue;
        targets.emplace_back(subscription.self, subscription.continuation);
      }
    }
    if (targets.empty()) return;
    const pid_t sender = name ? senderOf(directory / *name) : 0;
    for (const auto& [self, continuation] : targets) {
      if (sender != 0 && sender == self) continue;
      continuation.yield(CrossProcessSignalPort::Element{});
    }
  }

  // The directory went away: its watch is gone, so every stream ends. A
  // later observe watches afresh.
  void endAll() {
    std::map<std::uint64_t, Subscription> ended;
    {
      std::lock_guard lock(mutex);
      if (watching) {
        // After a move the watch would follow the directory; drop it.
        ::inotify_rm_watch(inotify.get(), watch);
        watching = false;
        watch = -1;
      }
      ended.swap(subscriptions);
    }
    for (auto& [id, subscription] : ended) subscription.continuation.finish();
  }

  const std::filesystem::path directory;
  std::mutex mutex;
  FileDescriptor inotify;
  FileDescriptor wake;
  bool watching = false;
  int watch = -1;
  std::uint64_t nextID = 1;
  std::map<std::uint64_t, Subscription> subscriptions;
  std::jthread thread;
};

InotifySignal::InotifySignal(std::filesystem::path directory, std::string signalNamespace)
    : directory_(std::move(directory)),
      namespace_(std::move(signalNamespace)),
      watcher_(std::make_shared<Watcher>(directory_)) {
  if (namespace_.empty() || namespace_.find('/') != std::string::npos || namespace_ == "." ||
      namespace_ == ".." || namespace_.find('\0') != std::string::npos) {
    throw std::invalid_argument("signal namespace must be a plain file name");
  }
}

InotifySignal::~InotifySignal() { watcher_->stop(); }

std::filesystem::path InotifySignal::signalFile(CrossProcessSignal signal) const {
  return directory_ / (namespace_ + "." + std::string(toString(signal)));
}

void InotifySignal::post(CrossProcessSignal signal) {
  try {
    createDirectories(directory_, kPrivateDirectoryMode);
    AtomicWriteOptions options;
    options.keepExistingMode = false;
    options.durable = false;
    writeFileAtomically(signalFile(signal), std::to_string(::getpid()), options);
  } catch (const std::system_error&) {
    // Nothing is posted and nothing is reported.
  }
}

AsyncStream<CrossProcessSignalPort::Element> InotifySignal::observe(CrossProcessSignal signal) {
  auto [stream, continuation] = AsyncStream<Element>::make(BufferingPolicy::bufferingNewest(1));
  {
    std::unique_lock lock(watcher_->mutex);
    if (!watcher_->startLocked()) {
      lock.unlock();
      continuation.finish();
      return std::move(stream);
    }
  }
  // Between starting and adding, the directory may go away; the stream then
  // simply hears nothing more, as after any other removal.
  const auto id = watcher_->add(signalFile(signal).filename().string(), ::getpid(), continuation);
  std::weak_ptr<Watcher> weak = watcher_;
  continuation.onTermination([weak, id] {
    if (auto watcher = weak.lock()) watcher->remove(id);
  });
  return std::move(stream);
}

}  // namespace orvane
