#include "OrvaneControl/ControlSocketServer.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <deque>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/LineBuffer.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Concurrency/WorkerPool.hpp"
#include "OrvanePosix/EventLoop.hpp"

namespace orvane {

namespace {

constexpr std::size_t kMaxWaitingLines = 32;
constexpr int kListenBacklog = 16;
// Waiting bytes past which their release is followed by handing free memory
// back to the system.
constexpr std::size_t kTrimAfterBytes = std::size_t{1} << 20;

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

// Tells a peer beyond the connection bound why it is closed, without waiting:
// the line fits the empty buffer of a new socket. Its request, if already
// sent, stays unread; the peer reads this answer before it learns of the close.
void turnAway(const FileDescriptor& fd, std::size_t places) {
  const std::string line = lineOf(ControlResponse::failure(
      0, ControlFailure(std::string(ControlProtocol::tooManyConnectionsCode),
                        "ORVANE Ruzezuv 同时服务的连接已满（" + std::to_string(places) +
                            " 个），请稍后再试")));
  [[maybe_unused]] const ssize_t written =
      ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A line as read: the request for the handler, or the server's own answer to
// a line that is no request of this protocol's version.
using Reading = std::variant<ControlRequest, ControlResponse>;

Reading readLine(const std::string& line) {
  ControlRequest request;
  try {
    request = ControlCoding::decode<ControlRequest>(line);
  } catch (const ControlCodingError&) {
    return invalidRequest(ControlCoding::requestID(line).value_or(0), "请求格式不正确");
  }
  if (request.v != ControlProtocol::version) {
    return ControlResponse::failure(
        request.id,
        ControlFailure("unsupportedVersion", "不支持协议版本 " + std::to_string(request.v) +
                                                 "，App 使用版本 " +
                                                 std::to_string(ControlProtocol::version)));
  }
  return request;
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

// One accepted peer. The loop thread alone reads it, changes its watch and
// closes it; writes come from any thread under writeMutex.
struct Connection {
  // Made on the loop thread.
  Connection(FileDescriptor descriptor, std::chrono::milliseconds writeTimeout)
      : fd(std::move(descriptor)),
        writeTimeout(writeTimeout),
        loopThread(std::this_thread::get_id()) {}

  // Writes one whole line, after what the loop left unsent, waiting for room
  // as long as the write time-out allows each time; a failure has the
  // connection closed.
  void write(std::string_view line) {
    std::lock_guard lock(writeMutex);
    if (closed.load()) return;
    const std::string before = takeUnsent();
    if (!UnixSocket::writeAll(fd.get(), before, writeTimeout) ||
        !UnixSocket::writeAll(fd.get(), line, writeTimeout)) {
      requestClose();
    }
  }

  // Writes what the loop left unsent.
  void flush() {
    if (hasUnsent.load()) write({});
  }

  // Loop thread: writes as much of `line` as the socket takes now and leaves
  // the rest unsent, for a worker. The loop never waits for room, which a
  // peer that reads nothing would make it do for every connection, nor for
  // another thread's write (which may be waiting for room). False when the
  // write failed.
  bool writeNow(std::string_view line) {
    std::unique_lock writing(writeMutex, std::try_to_lock);
    std::lock_guard lock(unsentMutex);
    if (closed.load()) return true;
    while (writing && unsent.empty() && !line.empty()) {
      const ssize_t written =
          ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (written > 0) {
        line.remove_prefix(static_cast<std::size_t>(written));
      } else if (written == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return false;
      } else if (errno != EINTR) {
        break;
      }
    }
    if (!line.empty()) {
      unsent.append(line);
      hasUnsent.store(true);
    }
    return true;
  }

  // A response of the handler. The loop runs a handler only to answer a
  // request at once: there it is written without waiting.
  void respond(const ControlResponse& response) {
    const std::string line = lineOf(response);
    if (std::this_thread::get_id() != loopThread) return write(line);
    if (!writeNow(line)) requestClose();
  }

  // From any thread: the loop closes the connection soon.
  void requestClose() {
    if (!closeRequested.exchange(true) && closeLater) closeLater();
  }

  std::string takeUnsent() {
    std::lock_guard lock(unsentMutex);
    hasUnsent.store(false);
    std::string taken;
    taken.swap(unsent);
    return taken;
  }

  FileDescriptor fd;
  const std::chrono::milliseconds writeTimeout;
  const std::thread::id loopThread;
  std::function<void()> closeLater;  // set once, before the connection is shared
  std::stop_source stop;             // requested on close: ends a running handler

  // Loop thread only.
  EventLoop::ID watch = 0;
  EventLoop::ID idleTimer = 0;
  LineBuffer buffer;
  std::size_t pendingBytes = 0;  // of the unfinished line, as counted in the totals
  bool reading = true;           // false after an over-long line: later bytes are dropped

  std::mutex mutex;  // guards the five below
  std::deque<std::string> lines;
  std::size_t waitingBytes = 0;
  bool scheduled = false;  // queued for, or held by, a worker
  bool overLong = false;   // answer the over-long line, then close
  // When the connection was accepted or its last line was answered.
  std::chrono::steady_clock::time_point lastAnswered = std::chrono::steady_clock::now();

  std::atomic<bool> closed{false};
  std::atomic<bool> closeRequested{false};
  std::mutex writeMutex;   // held by a write, also while it waits for room
  std::mutex unsentMutex;  // guards unsent, never held while waiting
  std::string unsent;      // what the loop wrote in part, or not at all
  std::atomic<bool> hasUnsent{false};
};

// The part of a system_error's text before ": ", which the event loop makes
// the name of the call that failed.
std::string operationOf(const std::system_error& error) {
  std::string_view text = error.what();
  return std::string(text.substr(0, text.find(':')));
}

}  // namespace

// Everything that lives from start() to stop().
struct ControlSocketServer::Loop {
  Loop(const Handler& handler, const Options& options)
      : handler(handler), options(options), pool(poolOptions(options)) {}

  // A handler for every connection at once: the connections are the bound.
  static WorkerPool::Options poolOptions(const Options& options) {
    WorkerPool::Options pool;
    pool.label = "orvane.ctl.work";
    pool.maxThreads = std::max<std::size_t>(options.maxConnections, 1);
    return pool;
  }

  // Loop thread.
  void listen();
  void acceptAll();
  void pauseAccepting();
  void resumeAccepting();
  void readFrom(const std::shared_ptr<Connection>& connection);
  void markOverLong(const std::shared_ptr<Connection>& connection);
  void close(const std::shared_ptr<Connection>& connection);
  void closeAll();
  void watchIdleness(const std::shared_ptr<Connection>& connection,
                     std::chrono::steady_clock::duration delay);
  void closeIfIdle(const std::shared_ptr<Connection>& connection);
  void schedule(const std::shared_ptr<Connection>& connection);
  void dispatch(const std::shared_ptr<Connection>& connection);
  bool answersAtOnce(const Reading& reading) const;
  void answerOnLoop(const std::shared_ptr<Connection>& connection, const Reading& reading);
  // Workers.
  void work(const std::shared_ptr<Connection>& connection);
  void submitWork(const std::shared_ptr<Connection>& connection);
  // Either thread.
  void answer(const std::shared_ptr<Connection>& connection, const Reading& reading,
              const std::stop_token& stop);
  void handle(const std::shared_ptr<Connection>& connection, const ControlRequest& request,
              const std::stop_token& stop);
  void release(std::size_t bytes) { buffered.fetch_sub(bytes); }

  // Stops reading and accepting, closes every connection, then ends the
  // running handlers and waits for them.
  void shutdown() noexcept;

  const Handler& handler;
  const Options& options;
  FileDescriptor listenFd;
  std::atomic<std::size_t> buffered{0};  // bytes received and not yet handled, all connections
  std::atomic<std::size_t> count{0};     // open connections

  // Loop thread only.
  std::unordered_map<EventLoop::ID, std::shared_ptr<Connection>> connections;
  EventLoop::ID listenWatch = 0;
  bool acceptPaused = false;
  EventLoop::ID retryTimer = 0;
  std::size_t bufferedPeak = 0;  // since the memory was last handed back

  WorkerPool pool;
  // Last: destroyed first, so that nothing it runs outlives the rest.
  std::optional<EventLoop> events;
};

void ControlSocketServer::Loop::listen() {
  listenWatch = events->watch(listenFd.get(), EPOLLIN, [this](std::uint32_t) { acceptAll(); });
}

void ControlSocketServer::Loop::acceptAll() {
  for (;;) {
    int fd = ::accept4(listenFd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Anything but "none waiting" (out of descriptors or memory, above
      // all) would wake the loop again at once, the peer still waiting:
      // accepting pauses instead.
      if (errno != EAGAIN && errno != EWOULDBLOCK) pauseAccepting();
      return;
    }
    FileDescriptor descriptor(fd);
    // A peer of another user is closed unread and unanswered.
    if (!UnixSocket::peerAllowed(fd, options.peerCheck)) continue;
    const std::size_t places = std::max<std::size_t>(options.maxConnections, 1);
    if (connections.size() >= places) {
      turnAway(descriptor, places);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(descriptor), options.writeTimeout);
    std::weak_ptr<Connection> weak = connection;
    connection->closeLater = [poster = events->poster(), this, weak] {
      poster.post([this, weak] {
        if (auto alive = weak.lock()) close(alive);
      });
    };
    try {
      connection->watch = events->watch(fd, EPOLLIN | EPOLLRDHUP, [this, weak](std::uint32_t) {
        if (auto alive = weak.lock()) readFrom(alive);
      });
    } catch (const std::system_error&) {
      continue;  // not watched: closed at once
    }
    watchIdleness(connection, options.idleTimeout);
    connections.emplace(connection->watch, std::move(connection));
    ++count;
  }
}

void ControlSocketServer::Loop::watchIdleness(const std::shared_ptr<Connection>& connection,
                                              std::chrono::steady_clock::duration delay) {
  connection->idleTimer =
      events->addTimer(delay, [this, weak = std::weak_ptr<Connection>(connection)] {
        if (auto alive = weak.lock()) closeIfIdle(alive);
      });
}

void ControlSocketServer::Loop::closeIfIdle(const std::shared_ptr<Connection>& connection) {
  if (connection->closed.load()) return;
  std::chrono::steady_clock::duration left;
  {
    std::lock_guard lock(connection->mutex);
    // A request running or waiting (a watch among them) keeps its connection;
    // it is looked at again a whole time-out later, which is the least it may
    // stay once that request has been answered.
    const bool busy = connection->scheduled || connection->overLong || !connection->lines.empty();
    left = busy ? std::chrono::steady_clock::duration(options.idleTimeout)
                : connection->lastAnswered + options.idleTimeout - std::chrono::steady_clock::now();
  }
  if (left <= std::chrono::steady_clock::duration::zero()) return close(connection);
  watchIdleness(connection, left);
}

void ControlSocketServer::Loop::pauseAccepting() {
  if (acceptPaused) return;
  acceptPaused = true;
  events->modify(listenWatch, 0);
  retryTimer = events->addTimer(options.acceptRetryDelay, [this] { resumeAccepting(); });
}

void ControlSocketServer::Loop::resumeAccepting() {
  if (!acceptPaused) return;
  acceptPaused = false;
  events->cancelTimer(retryTimer);
  events->modify(listenWatch, EPOLLIN);
}

void ControlSocketServer::Loop::readFrom(const std::shared_ptr<Connection>& connection) {
  if (connection->closed.load()) return;
  // One chunk per wake: the loop comes back for more (its watches are
  // level-triggered) after the other connections had their turn, so that a
  // peer that keeps its socket full, its short requests answered right here,
  // cannot keep the loop to itself.
  char chunk[UnixSocket::readChunkSize];
  ssize_t count;
  do {
    count = ::recv(connection->fd.get(), chunk, sizeof chunk, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    return close(connection);
  }
  if (count == 0) return close(connection);
  if (!connection->reading) return;
  auto output = connection->buffer.append(std::string_view(chunk, static_cast<std::size_t>(count)));
  if (output.lineTooLong) return markOverLong(connection);

  // What this connection and all of them would hold with these bytes.
  std::size_t lineBytes = 0;
  for (const auto& line : output.lines) lineBytes += line.size();
  const std::size_t pending = connection->buffer.pending().size();
  const std::size_t allAfter = buffered.load() + lineBytes + pending - connection->pendingBytes;
  bool overflow = allAfter > options.maxBufferedBytes;
  {
    std::lock_guard lock(connection->mutex);
    overflow =
        overflow || connection->lines.size() + output.lines.size() > kMaxWaitingLines ||
        connection->waitingBytes + lineBytes + pending > options.maxBufferedBytesPerConnection;
    if (!overflow) {
      for (auto& line : output.lines) connection->lines.push_back(std::move(line));
      connection->waitingBytes += lineBytes;
    }
  }
  // A peer that sends far ahead of its answers is dropped without one.
  if (overflow) return close(connection);
  buffered.fetch_add(lineBytes + pending);
  release(connection->pendingBytes);
  connection->pendingBytes = pending;
  bufferedPeak = std::max(bufferedPeak, allAfter);
  if (!output.lines.empty()) dispatch(connection);
}

void ControlSocketServer::Loop::schedule(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connection->mutex);
    if (connection->scheduled) return;
    connection->scheduled = true;
  }
  submitWork(connection);
}

void ControlSocketServer::Loop::submitWork(const std::shared_ptr<Connection>& connection) {
  pool.submit([this, connection](std::stop_token) { work(connection); }, connection->stop);
}

void ControlSocketServer::Loop::dispatch(const std::shared_ptr<Connection>& connection) {
  // Lines are answered here only while no worker holds the connection, so
  // that its answers keep the order of its requests (a ping after a watch
  // waits for the watch), and while nothing is left unsent, so that the
  // worker writes that first.
  while (!connection->closed.load()) {
    const bool unsent = connection->hasUnsent.load();
    std::optional<Reading> reading;
    {
      std::lock_guard lock(connection->mutex);
      if (connection->scheduled || connection->overLong) return;
      if (!unsent) {
        if (connection->lines.empty()) return;
        reading = readLine(connection->lines.front());
        if (answersAtOnce(*reading)) {
          connection->waitingBytes -= connection->lines.front().size();
          release(connection->lines.front().size());
          connection->lines.pop_front();
        } else {
          reading.reset();
        }
      }
      if (!reading) connection->scheduled = true;
    }
    if (!reading) return submitWork(connection);
    answerOnLoop(connection, *reading);
  }
}

bool ControlSocketServer::Loop::answersAtOnce(const Reading& reading) const {
  const auto* request = std::get_if<ControlRequest>(&reading);
  return request == nullptr || (options.answersAtOnce && options.answersAtOnce(*request));
}

void ControlSocketServer::Loop::answerOnLoop(const std::shared_ptr<Connection>& connection,
                                             const Reading& reading) {
  const std::stop_token stop = connection->stop.get_token();
  // As a worker would run it: with the connection's stop token bound.
  TaskContext::StopScope scope(stop);
  answer(connection, reading, stop);
}

void ControlSocketServer::Loop::markOverLong(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(connection->mutex);
    connection->overLong = true;
    connection->lines.clear();
    release(connection->waitingBytes);
    connection->waitingBytes = 0;
  }
  release(connection->pendingBytes);
  connection->pendingBytes = 0;
  // Nothing more is read (but the peer's hang-up still closes it); a handler
  // still running is asked to end, and the worker then answers the
  // over-long line and has the connection closed.
  connection->reading = false;
  events->modify(connection->watch, EPOLLRDHUP);
  connection->stop.request_stop();
  schedule(connection);
}

void ControlSocketServer::Loop::close(const std::shared_ptr<Connection>& connection) {
  if (connection->closed.exchange(true)) return;
  connection->stop.request_stop();
  events->unwatch(connection->watch);
  events->cancelTimer(connection->idleTimer);
  // Wakes a writer that waits for room, so that the lock below comes quickly.
  ::shutdown(connection->fd.get(), SHUT_RDWR);
  {
    std::lock_guard lock(connection->writeMutex);
    connection->fd.reset();
  }
  {
    std::lock_guard lock(connection->mutex);
    connection->lines.clear();
    release(connection->waitingBytes);
    connection->waitingBytes = 0;
  }
  release(connection->pendingBytes);
  connection->pendingBytes = 0;
  connection->buffer = LineBuffer();
  connections.erase(connection->watch);
  --count;
  // A descriptor is free again.
  resumeAccepting();
  // Freed lines go back to the allocator, which would keep them for the
  // process's life; once a burst is over the memory goes back to the system.
  if (bufferedPeak >= kTrimAfterBytes && buffered.load() == 0) {
    ::malloc_trim(0);
    bufferedPeak = 0;
  }
}

void ControlSocketServer::Loop::closeAll() {
  std::vector<std::shared_ptr<Connection>> all;
  all.reserve(connections.size());
  for (const auto& [watch, connection] : connections) all.push_back(connection);
  for (const auto& connection : all) close(connection);
}

void ControlSocketServer::Loop::shutdown() noexcept {
  if (events) {
    try {
      events->run([this] {
        closeAll();
        events->unwatch(listenWatch);
      });
    } catch (const EventLoop::Stopped&) {
      // Ended already: its watches and connections went with it.
    }
    events.reset();  // joins the loop thread
  }
  pool.shutdown();
  listenFd.reset();
}

void ControlSocketServer::Loop::work(const std::shared_ptr<Connection>& connection) {
  connection->flush();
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
      connection->waitingBytes -= line.size();
      release(line.size());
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
  answer(connection, readLine(line), connection->stop.get_token());
  bool more;
  {
    std::lock_guard lock(connection->mutex);
    more = !connection->closed.load() && (connection->overLong || !connection->lines.empty());
    if (!more) connection->scheduled = false;
  }
  if (more) submitWork(connection);
}

void ControlSocketServer::Loop::answer(const std::shared_ptr<Connection>& connection,
                                       const Reading& reading, const std::stop_token& stop) {
  if (const auto* own = std::get_if<ControlResponse>(&reading)) {
    connection->respond(*own);
  } else {
    handle(connection, std::get<ControlRequest>(reading), stop);
  }
  std::lock_guard lock(connection->mutex);
  connection->lastAnswered = std::chrono::steady_clock::now();
}

void ControlSocketServer::Loop::handle(const std::shared_ptr<Connection>& connection,
                                       const ControlRequest& request, const std::stop_token& stop) {
  Respond respond = [weak =
                         std::weak_ptr<Connection>(connection)](const ControlResponse& response) {
    if (auto alive = weak.lock()) alive->respond(response);
  };
  // `stop` is the task context's stop token as well (bound by the worker
  // pool, or on the loop by answerOnLoop).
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

  FileDescriptor fd;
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
  try {
    loop->events.emplace("orvane.control");
    loop->events->run([raw = loop.get()] { raw->listen(); });
  } catch (const std::system_error& error) {
    loop->shutdown();
    throw E(E::System{operationOf(error), error.code().value()});
  }
  loop_ = std::move(loop);
}

void ControlSocketServer::stop() noexcept {
  std::shared_ptr<Loop> loop;
  {
    std::lock_guard lock(mutex_);
    loop.swap(loop_);
  }
  if (!loop) return;
  loop->shutdown();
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
  return loop ? loop->count.load() : 0;
}

bool ControlSocketServer::probeExistingSocket(const std::string& path,
                                              std::chrono::milliseconds timeout) {
  return probe(path, timeout) == ProbeOutcome::answering;
}

}  // namespace orvane
