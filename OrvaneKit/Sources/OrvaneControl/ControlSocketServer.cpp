#include "OrvaneControl/ControlSocketServer.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/LineBuffer.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

namespace {

constexpr std::size_t kReadChunk = 16384;
constexpr std::size_t kMaxWaitingLines = 32;
constexpr int kListenBacklog = 16;
constexpr std::uint64_t kListenTag = 0;
constexpr std::uint64_t kWakeTag = 1;
constexpr std::uint64_t kFirstConnectionTag = 2;

// An eventfd that wakes the serving thread. Shared with the connections, so
// that a respond function that outlives the server still signals a valid descriptor.
struct Wake {
  SocketDescriptor fd;
  void signal() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(fd.get(), &one, sizeof one);
  }
  void drain() const {
    std::uint64_t count;
    while (::read(fd.get(), &count, sizeof count) > 0) {
    }
  }
};

enum class ProbeOutcome { answering, refused, unknown };

ProbeOutcome probe(const std::string& path, std::chrono::milliseconds timeout) {
  try {
    ControlClient client(path, std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    ControlResponse response = client.request(ControlMethod::ping);
    return response.ok ? ProbeOutcome::answering : ProbeOutcome::unknown;
  } catch (const ControlClientError& error) {
    // Only a refused connect proves that nobody serves the socket. A time-out,
    // a dropped connection or an odd answer come from something alive.
    return error.is<ControlClientError::Unavailable>() ? ProbeOutcome::refused
                                                       : ProbeOutcome::unknown;
  }
}

// mkdir -p with mode 0700 for every directory it creates. Failures are left
// for bind to report.
void makeParentDirectories(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string parent = path.substr(0, slash);
  for (std::size_t end = parent.find('/', 1);; end = parent.find('/', end + 1)) {
    const std::string prefix = parent.substr(0, end);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (end == std::string::npos) return;
  }
}

std::string lineOf(const ControlResponse& response) { return ControlCoding::encode(response); }

ControlResponse invalidRequest(std::int64_t id, std::string message) {
  return ControlResponse::failure(id, ControlFailure("invalidRequest", std::move(message)));
}

}  // namespace

// ---------------------------------------------------------------------------

std::string ControlSocketServer::StartError::describe(const Case& value) {
  std::string description(caseNames[value.index()]);
  if (auto* system = std::get_if<System>(&value)) {
    description += "(" + system->operation + ", " + std::to_string(system->code) + ")";
  }
  return description;
}

// ---------------------------------------------------------------------------

namespace {

// One accepted peer. The serving thread alone reads it, changes its epoll
// registration and closes it; writes come from any thread under writeMutex.
struct Connection {
  Connection(std::uint64_t tag, SocketDescriptor descriptor, std::shared_ptr<const Wake> wake,
             std::chrono::milliseconds writeTimeout)
      : tag(tag), fd(std::move(descriptor)), wake(std::move(wake)), writeTimeout(writeTimeout) {}

  // Writes one whole line; a failure asks the serving thread to close.
  void write(std::string_view line) {
    std::lock_guard lock(writeMutex);
    if (closed.load()) return;
    if (!UnixSocket::writeAll(fd.get(), line, writeTimeout)) requestClose();
  }

  void requestClose() {
    if (!closeRequested.exchange(true)) wake->signal();
  }

  const std::uint64_t tag;
  SocketDescriptor fd;
  const std::shared_ptr<const Wake> wake;
  const std::chrono::milliseconds writeTimeout;
  std::stop_source stop;  // requested on close: ends a running handler
  LineBuffer buffer;      // serving thread only

  std::mutex mutex;  // guards the four below
  std::deque<std::string> lines;
  bool scheduled = false;  // queued for, or held by, a worker
  bool overLong = false;   // answer the over-long line, then close

  std::atomic<bool> closed{false};
  std::atomic<bool> closeRequested{false};
  std::mutex writeMutex;
};

// Worker threads, started as work arrives up to a bound. Each takes a
// connection with waiting work, handles one item and queues it again when
// more waits, so that busy connections take turns.
class WorkerPool {
 public:
  using Work = std::function<void(const std::shared_ptr<Connection>&)>;

  WorkerPool(std::size_t maxWorkers, Work work)
      : maxWorkers_(maxWorkers == 0 ? 1 : maxWorkers), work_(std::move(work)) {}
  ~WorkerPool() { shutdown(); }

  void submit(std::shared_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    ready_.push_back(std::move(connection));
    if (ready_.size() > idle_ && workers_.size() < maxWorkers_) {
      workers_.emplace_back([this] { run(); });
    } else {
      condition_.notify_one();
    }
  }

  // Drops work not yet started and joins every worker; handlers that run end
  // through their connection's stop request.
  void shutdown() {
    std::vector<std::jthread> workers;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      ready_.clear();
      workers.swap(workers_);
    }
    condition_.notify_all();
    workers.clear();  // joins
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      condition_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      --idle_;
      if (stopping_) return;
      auto connection = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      work_(connection);
      connection.reset();
      lock.lock();
    }
  }

  const std::size_t maxWorkers_;
  const Work work_;
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<std::shared_ptr<Connection>> ready_;
  std::vector<std::jthread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

// Everything that lives from start() to stop().
struct ControlSocketServer::Loop {
  Loop(const Handler& handler, const Options& options)
      : handler(handler),
        options(options),
        pool(options.maxWorkers, [this](const auto& c) { work(c); }) {}

  ~Loop() { pool.shutdown(); }

  void run(const std::stop_token& stop);
  void acceptAll();
  void readFrom(const std::shared_ptr<Connection>& connection);
  void closeRequested();
  void close(const std::shared_ptr<Connection>& connection);
  void closeAll();
  void schedule(const std::shared_ptr<Connection>& connection);
  void markOverLong(const std::shared_ptr<Connection>& connection);
  void work(const std::shared_ptr<Connection>& connection);
  void handleLine(const std::shared_ptr<Connection>& connection, const std::string& line);

  std::size_t count() const {
    std::lock_guard lock(mapMutex);
    return connections.size();
  }
  std::shared_ptr<Connection> find(std::uint64_t tag) const {
    std::lock_guard lock(mapMutex);
    auto found = connections.find(tag);
    return found == connections.end() ? nullptr : found->second;
  }

  const Handler& handler;
  const Options& options;
  SocketDescriptor listenFd;
  SocketDescriptor epollFd;
  std::shared_ptr<Wake> wake = std::make_shared<Wake>();
  mutable std::mutex mapMutex;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
  std::uint64_t nextTag = kFirstConnectionTag;  // serving thread only
  WorkerPool pool;
  std::jthread thread;  // last: joined first
};

void ControlSocketServer::Loop::run(const std::stop_token& stop) {
  std::array<epoll_event, 64> events{};
  while (!stop.stop_requested()) {
    int count = ::epoll_wait(epollFd.get(), events.data(), static_cast<int>(events.size()), -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int index = 0; index < count && !stop.stop_requested(); ++index) {
      const std::uint64_t tag = events[static_cast<std::size_t>(index)].data.u64;
      if (tag == kListenTag) {
        acceptAll();
      } else if (tag == kWakeTag) {
        wake->drain();
        closeRequested();
      } else if (auto connection = find(tag)) {
        readFrom(connection);
      }
    }
  }
  closeAll();
}

void ControlSocketServer::Loop::acceptAll() {
  for (;;) {
    int fd = ::accept4(listenFd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: none waiting; anything else: try again at the next event
    }
    SocketDescriptor descriptor(fd);
    // A peer of another user is closed unread and unanswered.
    if (!UnixSocket::peerAllowed(fd, options.peerCheck)) continue;
    const std::uint64_t tag = nextTag++;
    auto connection =
        std::make_shared<Connection>(tag, std::move(descriptor), wake, options.writeTimeout);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = tag;
    if (::epoll_ctl(epollFd.get(), EPOLL_CTL_ADD, fd, &event) != 0) continue;
    std::lock_guard lock(mapMutex);
    connections.emplace(tag, std::move(connection));
  }
}

void ControlSocketServer::Loop::readFrom(const std::shared_ptr<Connection>& connection) {
  char chunk[kReadChunk];
  for (;;) {
    if (connection->closed.load()) return;
    ssize_t count = ::recv(connection->fd.get(), chunk, sizeof chunk, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return close(connection);
    }
    if (count == 0) return close(connection);
    auto output =
        connection->buffer.append(std::string_view(chunk, static_cast<std::size_t>(count)));
    if (output.lineTooLong) return markOverLong(connection);
    if (output.lines.empty()) continue;
    bool overflow = false;
    {
      std::lock_guard lock(connection->mutex);
      if (connection->lines.size() + output.lines.size() > kMaxWaitingLines) {
        overflow = true;
      } else {
        for (auto& line : output.lines) connection->lines.push_back(std::move(line));
      }
    }
    // A peer that sends far ahead of its answers is dropped without one.
    if (overflow) return close(connection);
    schedule(connection);
  }
}

void ControlSocketServer::Loop::schedule(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connection->mutex);
    if (connection->scheduled) return;
    connection->scheduled = true;
  }
  pool.submit(connection);
}

void ControlSocketServer::Loop::markOverLong(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connection->mutex);
    connection->overLong = true;
    connection->lines.clear();
  }
  // Nothing more is read; a handler still running is asked to end, and the
  // worker then answers the over-long line and has the connection closed.
  epoll_event event{};
  event.data.u64 = connection->tag;
  ::epoll_ctl(epollFd.get(), EPOLL_CTL_MOD, connection->fd.get(), &event);
  connection->stop.request_stop();
  schedule(connection);
}

void ControlSocketServer::Loop::closeRequested() {
  std::vector<std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mapMutex);
    for (const auto& [tag, connection] : connections) {
      if (connection->closeRequested.load()) closing.push_back(connection);
    }
  }
  for (const auto& connection : closing) close(connection);
}

void ControlSocketServer::Loop::close(const std::shared_ptr<Connection>& connection) {
  if (connection->closed.exchange(true)) return;
  connection->stop.request_stop();
  ::epoll_ctl(epollFd.get(), EPOLL_CTL_DEL, connection->fd.get(), nullptr);
  // Wakes a writer that waits for room, so that the lock below comes quickly.
  ::shutdown(connection->fd.get(), SHUT_RDWR);
  {
    std::lock_guard lock(connection->writeMutex);
    connection->fd.reset();
  }
  {
    std::lock_guard lock(connection->mutex);
    connection->lines.clear();
  }
  std::lock_guard lock(mapMutex);
  connections.erase(connection->tag);
}

void ControlSocketServer::Loop::closeAll() {
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mapMutex);
    for (const auto& [tag, connection] : connections) all.push_back(connection);
  }
  for (const auto& connection : all) close(connection);
}

void ControlSocketServer::Loop::work(const std::shared_ptr<Connection>& connection) {
  std::string line;
  bool answerOverLong = false;
  {
    std::lock_guard lock(connection->mutex);
    if (connection->closed.load()) {
      connection->scheduled = false;
      return;
    }
    if (connection->overLong) {
      answerOverLong = true;
    } else if (connection->lines.empty()) {
      connection->scheduled = false;
      return;
    } else {
      line = std::move(connection->lines.front());
      connection->lines.pop_front();
    }
  }
  if (answerOverLong) {
    connection->write(lineOf(invalidRequest(
        0, "请求超过 " + std::to_string(ControlProtocol::maxLineLength / 1024) + " KiB 的上限")));
    connection->requestClose();
    std::lock_guard lock(connection->mutex);
    connection->scheduled = false;
    return;
  }
  handleLine(connection, line);
  bool more;
  {
    std::lock_guard lock(connection->mutex);
    more = !connection->closed.load() && (connection->overLong || !connection->lines.empty());
    if (!more) connection->scheduled = false;
  }
  if (more) pool.submit(connection);
}

void ControlSocketServer::Loop::handleLine(const std::shared_ptr<Connection>& connection,
                                           const std::string& line) {
  ControlRequest request;
  try {
    request = ControlCoding::decode<ControlRequest>(line);
  } catch (const ControlCodingError&) {
    connection->write(
        lineOf(invalidRequest(ControlCoding::requestID(line).value_or(0), "请求格式不正确")));
    return;
  }
  if (request.v != ControlProtocol::version) {
    connection->write(lineOf(ControlResponse::failure(
        request.id,
        ControlFailure("unsupportedVersion", "不支持协议版本 " + std::to_string(request.v) +
                                                 "，App 使用版本 " +
                                                 std::to_string(ControlProtocol::version)))));
    return;
  }
  Respond respond = [weak =
                         std::weak_ptr<Connection>(connection)](const ControlResponse& response) {
    if (auto alive = weak.lock()) alive->write(lineOf(response));
  };
  const std::stop_token stop = connection->stop.get_token();
  TaskContext::StopScope scope(stop);
  try {
    handler(request, respond, stop);
  } catch (const CancellationError&) {
    // The connection closed while the request ran.
  } catch (const std::exception&) {
    // A handler that fails leaves its peer without an answer; closing tells
    // the peer at once instead of letting it wait for its time-out.
    connection->requestClose();
  }
}

// ---------------------------------------------------------------------------

ControlSocketServer::ControlSocketServer(std::string path, Handler handler)
    : ControlSocketServer(std::move(path), std::move(handler), Options{}) {}

ControlSocketServer::ControlSocketServer(std::string path, Handler handler, Options options)
    : path_(std::move(path)), handler_(std::move(handler)), options_(std::move(options)) {}

ControlSocketServer::~ControlSocketServer() { stop(); }

void ControlSocketServer::start() {
  std::lock_guard lock(mutex_);
  using E = StartError;
  if (loop_) throw E(E::AlreadyRunning{});
  if (!UnixSocket::pathFits(path_)) throw E(E::PathTooLong{});

  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0) {
    if (!S_ISSOCK(status.st_mode)) throw E(E::PathOccupied{});
    if (probe(path_, options_.probeTimeout) != ProbeOutcome::refused) throw E(E::AlreadyRunning{});
    ::unlink(path_.c_str());
  }
  makeParentDirectories(path_);

  SocketDescriptor fd;
  try {
    fd = UnixSocket::openStreamSocket();
  } catch (const UnixSocket::SystemError& error) {
    throw E(E::System{error.operation, error.code});
  }
  auto address = UnixSocket::address(path_);
  if (!address) throw E(E::System{"bind", ENOENT});  // an empty path names no file
  // The socket file is born 0600, never briefly open to other users; the
  // chmod below only confirms it.
  const mode_t previousMask = ::umask(0177);
  int bound =
      ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
  const int bindError = errno;
  ::umask(previousMask);
  if (bound != 0) throw E(E::System{"bind", bindError});
  if (::chmod(path_.c_str(), 0600) != 0) throw E(E::System{"chmod", errno});
  if (::listen(fd.get(), kListenBacklog) != 0) throw E(E::System{"listen", errno});
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);

  auto loop = std::make_shared<Loop>(handler_, options_);
  loop->listenFd = std::move(fd);
  loop->epollFd = SocketDescriptor(::epoll_create1(EPOLL_CLOEXEC));
  if (!loop->epollFd) throw E(E::System{"epoll_create1", errno});
  loop->wake->fd = SocketDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!loop->wake->fd) throw E(E::System{"eventfd", errno});
  for (auto [descriptor, tag] :
       {std::pair{loop->listenFd.get(), kListenTag}, std::pair{loop->wake->fd.get(), kWakeTag}}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    if (::epoll_ctl(loop->epollFd.get(), EPOLL_CTL_ADD, descriptor, &event) != 0) {
      throw E(E::System{"epoll_ctl", errno});
    }
  }
  Loop* raw = loop.get();
  loop->thread = std::jthread([raw](std::stop_token stop) { raw->run(stop); });
  loop_ = std::move(loop);
}

void ControlSocketServer::stop() noexcept {
  std::shared_ptr<Loop> loop;
  {
    std::lock_guard lock(mutex_);
    loop.swap(loop_);
  }
  if (!loop) return;
  loop->thread.request_stop();
  loop->wake->signal();
  if (loop->thread.joinable()) loop->thread.join();  // closes every connection on its way out
  loop->pool.shutdown();
  loop->listenFd.reset();
  ::unlink(path_.c_str());
}

bool ControlSocketServer::isRunning() const {
  std::lock_guard lock(mutex_);
  return loop_ != nullptr;
}

std::size_t ControlSocketServer::connectionCount() const {
  std::shared_ptr<Loop> loop;
  {
    std::lock_guard lock(mutex_);
    loop = loop_;
  }
  return loop ? loop->count() : 0;
}

bool ControlSocketServer::probeExistingSocket(const std::string& path,
                                              std::chrono::milliseconds timeout) {
  return probe(path, timeout) == ProbeOutcome::answering;
}

}  // namespace orvane
