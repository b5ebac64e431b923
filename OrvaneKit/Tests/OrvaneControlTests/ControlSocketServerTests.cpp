/*
 * Tests ControlSocketServer over real Unix sockets in temporary directories, with StubService as
 * the handler. Each stub method behaves in a fixed way so a test can answer at once, hold a
 * request open until its stop, throw, or keep the respond function for later. Tests talk to the
 * server through ControlClient, or through raw sockets read line by line with LineReader, to see
 * the exact bytes and closes. Each server is declared after the StubService whose handler it runs,
 * so the server is destroyed first. DescriptorExhaustion, processorTimeDuring and closedByServer
 * let tests observe descriptor starvation, spinning and closes without reading.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "SocketTestSupport.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::LineReader;
using testing::TemporaryDirectory;
using StartError = ControlSocketServer::StartError;

// Stands in for the control service:
// - ping and version answer at once (answersAtOnce says so);
// - keyboards waits until `together` requests are in flight at once;
// - watch acknowledges, then waits for its stop;
// - status waits for its stop without answering;
// - effects throws;
// - presets keeps its respond function for the test.
class StubService {
 public:
  // With the default of one, a single keyboards request already meets its own wait and answers
  // "together" at once.
  explicit StubService(int together = 1) : together_(together) {}

  // The lambda captures this, so the service must outlive every server given this handler.
  ControlSocketServer::Handler handler() {
    return [this](const ControlRequest& request, const ControlSocketServer::Respond& respond,
                  std::stop_token stop) { handle(request, respond, stop); };
  }

  // Installed as Options::answersAtOnce, a predicate the server asks about each request.
  static bool answersAtOnce(const ControlRequest& request) {
    return request.method == ControlMethod::ping || request.method == ControlMethod::version;
  }
  // Options that let the server answer ping and version on its loop.
  static ControlSocketServer::Options atOnce() {
    ControlSocketServer::Options options;
    options.answersAtOnce = &StubService::answersAtOnce;
    return options;
  }

  // Returns a copy under the lock, because handlers append from server threads while the test
  // reads.
  std::vector<ControlMethod> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The name of the thread that ran the handler, per method.
  std::map<ControlMethod, std::string> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  // Atomic, so it is read without the mutex while watch handlers may be ending.
  int watchesEnded() const { return watchesEnded_.load(); }
  // Empty until a presets request arrives, which is why tests poll it against nullptr.
  ControlSocketServer::Respond keptRespond() const {
    std::lock_guard lock(mutex_);
    return kept_;
  }

 private:
  // Records the method and thread name before any branch, so calls() also lists requests that
  // throw or never answer.
  void handle(const ControlRequest& request, const ControlSocketServer::Respond& respond,
              std::stop_token stop) {
    {
      // Sixteen bytes is the size Linux thread names need, terminator included; zeroing keeps the
      // buffer a string if the call fails.
      char name[16] = {};
      ::pthread_getname_np(::pthread_self(), name, sizeof name);
      std::lock_guard lock(mutex_);
      calls_.push_back(request.method);
      // A later request of the same method overwrites, so threads() holds the last thread that ran
      // each method.
      threads_[request.method] = name;
    }
    ControlResult result;
    switch (request.method) {
      case ControlMethod::version:
        // The tests expect this as {"1.0", "7", 1}.
        result.version = ControlVersion{"1.0", "7", ControlProtocol::version};
        break;
      case ControlMethod::keyboards: {
        std::unique_lock lock(mutex_);
        // inFlight_ only grows, so once `together` requests have arrived any later keyboards
        // request passes at once.
        ++inFlight_;
        condition_.notify_all();
        // Returns the predicate's value: true once enough requests are in flight, false after ten
        // seconds or a stop request. With together = 4 the first three wait until the fourth
        // raises the count to 4 and notifies.
        bool met = condition_.wait_for(lock, stop, 10s, [this] { return inFlight_ >= together_; });
        result.message = met ? "together" : "alone";
        break;
      }
      case ControlMethod::watch: {
        result.message = "ack";
        // Answers before blocking, so the peer reads "ack" while this handler still holds its
        // connection's turn.
        respond(ControlResponse::success(request.id, result));
        std::unique_lock lock(mutex_);
        // The predicate is never true, so only a stop request ends the wait; watchesEnded_
        // therefore counts handlers that were told to stop.
        condition_.wait(lock, stop, [] { return false; });
        ++watchesEnded_;
        return;
      }
      case ControlMethod::status: {
        std::unique_lock lock(mutex_);
        // Holds the connection's turn without ever answering, until the stop.
        condition_.wait(lock, stop, [] { return false; });
        return;
      }
      case ControlMethod::effects:
        // The exception leaves the handler for the server to deal with.
        throw std::runtime_error("handler failed");
      case ControlMethod::presets: {
        std::lock_guard lock(mutex_);
        // Keeps a copy and returns without answering, so the test can call it later, even after
        // the connection or the server has gone.
        kept_ = respond;
        return;
      }
      default:
        break;
    }
    // Reached by version, keyboards and every method without a case, with an empty result for the
    // latter.
    respond(ControlResponse::success(request.id, result));
  }

  const int together_;
  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  // The stop_token overloads of wait and wait_for exist only on condition_variable_any.
  std::condition_variable_any condition_;
  std::vector<ControlMethod> calls_;
  std::map<ControlMethod, std::string> threads_;
  // Guarded by mutex_; shared by all keyboards handlers.
  int inFlight_ = 0;
  std::atomic<int> watchesEnded_{0};
  ControlSocketServer::Respond kept_;
};

// A missing line means the peer closed before a whole line came; throwing fails the test there
// instead of decoding nothing.
ControlResponse decode(const std::optional<std::string>& line) {
  if (!line) throw std::runtime_error("connection closed");
  return ControlCoding::decode<ControlResponse>(*line);
}

std::string requestLine(std::int64_t id, ControlMethod method) {
  return ControlCoding::encode(ControlRequest(id, method));
}

// lstat so a symlink is not followed; the mask keeps the permission bits, including setuid, setgid
// and sticky, and drops the file type.
mode_t permissions(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// lstat, so a symlink counts as existing even when it points at nothing.
bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// A new client per call, so each check opens its own connection.
bool pings(const std::string& path) {
  ControlClient client(path, 5s);
  return client.request(ControlMethod::ping).ok;
}

// Takes every free descriptor of the process below a lowered limit, as a
// process that has run out of them; gives them back when it ends.
class DescriptorExhaustion {
 public:
  // Lowers the soft limit to at most 512 so the loop ends soon, then opens /dev/null until open
  // fails for lack of descriptors. With a limit of 1024 and 20 already open, 492 are taken.
  DescriptorExhaustion() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 512);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  // Closes what it took, then puts the saved limits back.
  ~DescriptorExhaustion() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  // A copy would close the same descriptors twice.
  DescriptorExhaustion(const DescriptorExhaustion&) = delete;
  DescriptorExhaustion& operator=(const DescriptorExhaustion&) = delete;

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// The processor time the whole process spends while the calling thread sleeps
// for `window`.
std::chrono::nanoseconds processorTimeDuring(std::chrono::milliseconds window) {
  // CLOCK_PROCESS_CPUTIME_ID sums every thread of the process, so a server thread spinning while
  // this one sleeps shows up in the reading.
  auto now = [] {
    timespec reading{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &reading);
    return std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec);
  };
  const auto before = now();
  std::this_thread::sleep_for(window);
  return now() - before;
}

// directory comes first so path can be built from it; tests declare their servers after the
// fixture, so servers stop before service and directory go.
struct Fixture {
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  std::string path = directory.file("control.sock");
  StubService service;
};

// --- starting and stopping ---------------------------------------------------

TEST(ControlSocketServerTest, ServesWithOwnerOnlyPermissions) {
  // Neither a nor b exists yet, so start must create both parents, with owner-only permissions.
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  const std::string path = directory.file("a/b/control.sock");
  StubService service;
  ControlSocketServer server(path, service.handler());
  server.start();
  EXPECT_TRUE(server.isRunning());
  EXPECT_EQ(permissions(path), 0600u);
  EXPECT_EQ(permissions(directory.file("a")), 0700u);
  EXPECT_EQ(permissions(directory.file("a/b")), 0700u);

  ControlClient client(path, 5s, std::string(ControlClientKind::cli));
  // The client's first request gets id 1.
  EXPECT_EQ(client.request(ControlMethod::ping), ControlResponse::success(1, ControlResult{}));
  auto version = client.request(ControlMethod::version);
  ASSERT_TRUE(version.ok);
  EXPECT_EQ(version.result->version, (ControlVersion{"1.0", "7", 1}));

  server.stop();
  // stop removes the socket file it created.
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(server.isRunning());
}

TEST(ControlSocketServerTest, PathTooLongCreatesNothing) {
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  // Padded with 'a' to exactly 104 bytes after "new/", so start must reject the length before it
  // creates the new directory.
  std::string path = directory.file("new/");
  path += std::string(104 - path.size(), 'a');
  ASSERT_EQ(path.size(), 104u);
  StubService service;
  ControlSocketServer server(path, service.handler());
  try {
    server.start();
    FAIL();
  } catch (const StartError& error) {
    EXPECT_EQ(error, StartError(StartError::PathTooLong{}));
  }
  // The length check comes before any directory is made.
  EXPECT_FALSE(exists(directory.file("new")));
}

TEST(ControlSocketServerTest, SomethingElseAtThePathIsLeftAlone) {
  Fixture live;
  ControlSocketServer first(live.path, live.service.handler());
  first.start();

  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  const std::string regular = directory.file("file");
  std::ofstream(regular) << "keep";
  const std::string link = directory.file("link");
  // A symlink to a live socket would answer if followed, yet it counts as occupied: the path's own
  // type decides, not its target.
  ASSERT_EQ(::symlink(live.path.c_str(), link.c_str()), 0);

  for (const auto& path : {regular, link}) {
    StubService service;
    ControlSocketServer server(path, service.handler());
    try {
      server.start();
      ADD_FAILURE() << path;
    } catch (const StartError& error) {
      EXPECT_EQ(error, StartError(StartError::PathOccupied{})) << path;
    }
    EXPECT_TRUE(exists(path)) << path;
  }
  // The failed starts left the first server serving.
  EXPECT_TRUE(pings(live.path));
}

TEST(ControlSocketServerTest, StaleSocketIsReplaced) {
  Fixture fixture;
  // A stale socket at the path is removed and replaced, where a regular file or symlink would be
  // refused.
  testing::leaveStaleSocket(fixture.path);
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  EXPECT_TRUE(pings(fixture.path));
}

TEST(ControlSocketServerTest, SecondInstanceFindsTheFirstRunning) {
  Fixture fixture;
  ControlSocketServer first(fixture.path, fixture.service.handler());
  first.start();
  // The probe reports a server that answers.
  EXPECT_TRUE(ControlSocketServer::probeExistingSocket(fixture.path));
  {
    StubService other;
    ControlSocketServer second(fixture.path, other.handler());
    try {
      second.start();
      FAIL();
    } catch (const StartError& error) {
      EXPECT_EQ(error, StartError(StartError::AlreadyRunning{}));
    }
    // A second start of a running server also throws; which error is not pinned here.
    EXPECT_THROW(first.start(), StartError);
  }
  // The second server's failed start and its destruction left the first's socket in place.
  EXPECT_TRUE(exists(fixture.path));
  EXPECT_TRUE(pings(fixture.path));
}

TEST(ControlSocketServerTest, SlowLiveSocketIsNotTakenForStale) {
  Fixture fixture;
  // Something listens but never answers within the probe's wait.
  FileDescriptor listener = testing::listenRaw(fixture.path);
  ControlSocketServer::Options options;
  options.probeTimeout = 20ms;
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  // The probe gives up after 20 ms; silence is taken as a live socket, so start refuses and
  // unlinks nothing.
  EXPECT_THROW(server.start(), StartError);
  EXPECT_TRUE(exists(fixture.path));
  // The probe says false for the silent listener, yet start still refused, so a false probe alone
  // does not make a socket stale.
  EXPECT_FALSE(ControlSocketServer::probeExistingSocket(fixture.path, 20ms));
}

TEST(ControlSocketServerTest, StopOfAServerThatNeverStartedRemovesNothing) {
  Fixture fixture;
  // The server never created this file, so stop must not remove it.
  std::ofstream(fixture.path) << "x";
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.stop();
  EXPECT_TRUE(exists(fixture.path));
}

TEST(ControlSocketServerTest, StopClosesConnectionsAndEndsTheirHandlers) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto watching = testing::connectRaw(fixture.path);
  LineReader watchReader(watching.get());
  testing::sendAll(watching.get(), requestLine(1, ControlMethod::watch));
  EXPECT_EQ(decode(watchReader.next()).result->message, "ack");
  auto idle = testing::connectRaw(fixture.path);
  // Waits until both are accepted, so stop really has two connections to close.
  ASSERT_TRUE(eventually([&] { return server.connectionCount() == 2; }));

  server.stop();
  // Checked without waiting: stop returns only after the watch handler has seen its stop.
  EXPECT_EQ(fixture.service.watchesEnded(), 1);
  EXPECT_TRUE(watchReader.closesWithoutLine());
  // The idle connection gets a close and no bytes.
  EXPECT_TRUE(LineReader(idle.get()).closesWithoutLine());
  EXPECT_FALSE(exists(fixture.path));

  // The path is free again.
  server.start();
  EXPECT_TRUE(pings(fixture.path));
}

// --- requests ------------------------------------------------------------------

TEST(ControlSocketServerTest, AnswersUnreadableAndForeignVersionLinesItself) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  LineReader reader(peer.get());

  // Each line is answered by the server itself unless it is a valid request: unreadable text gets
  // id 0, a readable id is kept even when the method is missing or unknown, and version 2 gets its
  // own code.
  struct Case {
    std::string line;
    ControlResponse expected;
  };
  const Case cases[] = {
      {"hello\n", ControlResponse::failure(0, ControlFailure("invalidRequest", "请求格式不正确"))},
      {"{\"id\":7}\n",
       ControlResponse::failure(7, ControlFailure("invalidRequest", "请求格式不正确"))},
      {"{\"id\":6,\"method\":\"reboot\",\"v\":1}\n",
       ControlResponse::failure(6, ControlFailure("invalidRequest", "请求格式不正确"))},
      {"{\"id\":5,\"method\":\"ping\",\"v\":2}\n",
       ControlResponse::failure(
           5, ControlFailure("unsupportedVersion", "不支持协议版本 2，App 使用版本 1"))},
      {"{\"id\":8,\"method\":\"ping\",\"v\":1}\r\n", ControlResponse::success(8, ControlResult{})},
  };
  for (const auto& c : cases) {
    testing::sendAll(peer.get(), c.line);
    EXPECT_EQ(decode(reader.next()), c.expected) << c.line;
  }
  // Only the last, valid ping reached the handler.
  EXPECT_EQ(fixture.service.calls(), std::vector<ControlMethod>{ControlMethod::ping});
}

TEST(ControlSocketServerTest, OverLongLineIsAnsweredThenClosed) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  LineReader reader(peer.get());
  // No newline: the answer comes as soon as the limit is passed.
  std::jthread writer([&] { UnixSocket::writeAll(peer.get(), std::string(65537, 'x'), 5s); });
  EXPECT_EQ(
      decode(reader.next()),
      ControlResponse::failure(0, ControlFailure("invalidRequest", "请求超过 64 KiB 的上限")));
  // After the refusal the server closes the connection.
  EXPECT_TRUE(reader.closesWithoutLine());
  EXPECT_TRUE(eventually([&] { return server.connectionCount() == 0; }));
}

TEST(ControlSocketServerTest, LongestLineIsServed) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  LineReader reader(peer.get());
  std::string line = "{\"id\":3,\"method\":\"ping\",\"v\":1}";
  // Padded with spaces to exactly 65536 bytes before the newline, so the newline is not counted
  // against the limit.
  line += std::string(65536 - line.size(), ' ');
  std::jthread writer([&] { UnixSocket::writeAll(peer.get(), line + "\n", 5s); });
  EXPECT_EQ(decode(reader.next()), ControlResponse::success(3, ControlResult{}));
}

TEST(ControlSocketServerTest, PeerOfAnotherUserGetsNoByte) {
  Fixture fixture;
  ControlSocketServer::Options options;
  // The check gets the peer's uid; returning false rejects every peer.
  options.peerCheck = [](uid_t) { return false; };
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  ::send(peer.get(), "{\"id\":1,\"method\":\"ping\",\"v\":1}\n", 31, MSG_NOSIGNAL);
  LineReader reader(peer.get());
  EXPECT_TRUE(reader.closesWithoutLine());
  // Not even a refusal line is sent.
  EXPECT_EQ(reader.bytesRead(), 0u);
  EXPECT_TRUE(fixture.service.calls().empty());
  // Checked without waiting: the count is already zero once the close is seen.
  EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(ControlSocketServerTest, ClientsAreServedConcurrently) {
  constexpr int kClients = 4;
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  const std::string path = directory.file("control.sock");
  // Each keyboards handler waits until four are in flight, so all answer "together" only if the
  // server runs four handlers at once; otherwise they answer "alone" after ten seconds.
  StubService service(kClients);
  ControlSocketServer server(path, service.handler());
  server.start();
  std::vector<std::string> messages(kClients);
  {
    std::vector<std::jthread> clients;
    for (int index = 0; index < kClients; ++index) {
      clients.emplace_back([&, index] {
        // Twenty seconds outlasts the handler's ten-second wait, so a serial server shows as
        // "alone" rather than as a client time-out.
        ControlClient client(path, 20s);
        auto response = client.request(ControlMethod::keyboards);
        messages[static_cast<std::size_t>(index)] = response.result->message.value_or("");
      });
    }
  }
  for (const auto& message : messages) EXPECT_EQ(message, "together");
}

TEST(ControlSocketServerTest, WatchesLeaveRoomForRequests) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  // Each watch holds its handler until its peer goes; more of them than the
  // old bound of sixteen handlers.
  std::vector<FileDescriptor> watchers;
  for (int index = 0; index < 17; ++index) {
    watchers.push_back(testing::connectRaw(fixture.path));
    testing::sendAll(watchers.back().get(), requestLine(1, ControlMethod::watch));
    // Each watch is acknowledged before the next connection, so all seventeen hold a handler when
    // the ping is sent.
    EXPECT_EQ(decode(LineReader(watchers.back().get()).next()).result->message, "ack") << index;
  }
  EXPECT_TRUE(pings(fixture.path));
}

TEST(ControlSocketServerTest, RunningOutOfDescriptorsBacksOffInsteadOfSpinning) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  // Served while descriptors remain. (This also warms the sanitizers' type
  // checks, which need a descriptor of their own the first time they meet a
  // type.)
  EXPECT_TRUE(pings(fixture.path));
  // Opened before the exhaustion, so the peer has a descriptor of its own.
  FileDescriptor peer = UnixSocket::openStreamSocket();
  const auto address = UnixSocket::address(fixture.path);
  {
    DescriptorExhaustion exhaustion;
    // The connection waits in the listen queue: the server has no descriptor
    // to accept it with, and its listening socket stays readable.
    ASSERT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address->address),
                        address->length),
              0);
    testing::sendAll(peer.get(), requestLine(1, ControlMethod::ping));
    // A loop that retried accept at once would burn most of the 500 ms; under 150 ms shows it
    // waits between attempts.
    EXPECT_LT(processorTimeDuring(500ms), 150ms);
  }
  // With descriptors free again the waiting peer is served.
  EXPECT_EQ(decode(LineReader(peer.get()).next()), ControlResponse::success(1, ControlResult{}));
}

// The answer that a peer beyond the connection bound gets before its close.
void expectTurnedAway(const ControlResponse& response) {
  // Id 0 because the peer is turned away before any request is read.
  EXPECT_EQ(response.id, 0);
  EXPECT_FALSE(response.ok);
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->code, ControlProtocol::tooManyConnectionsCode);
  // The message names the bound set by the test below.
  EXPECT_EQ(response.error->message, "ORVANE Ruzezuv 同时服务的连接已满（2 个），请稍后再试");
}

TEST(ControlSocketServerTest, PeersBeyondTheConnectionBoundAreToldWhyAndClosed) {
  Fixture fixture;
  ControlSocketServer::Options options;
  options.maxConnections = 2;
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  server.start();
  std::vector<FileDescriptor> watchers;
  for (int index = 0; index < 2; ++index) {
    watchers.push_back(testing::connectRaw(fixture.path));
    testing::sendAll(watchers.back().get(), requestLine(1, ControlMethod::watch));
    // Two watches fill the bound of two.
    EXPECT_EQ(decode(LineReader(watchers.back().get()).next()).id, 1);
  }
  {
    auto third = testing::connectRaw(fixture.path);
    LineReader refused(third.get());
    // Turned away on connect alone, without sending anything.
    expectTurnedAway(decode(refused.next()));
    EXPECT_TRUE(refused.closesWithoutLine());
  }
  // A client reads the answer as its request's, whether the request went out
  // before the server turned it away or found the connection closed already.
  for (const auto pause : {0ms, 300ms}) {
    // With no pause the request goes out before the refusal; after 300 ms the connection is closed
    // already.
    SCOPED_TRACE(pause.count());
    ControlClient client(fixture.path, 5s);
    std::this_thread::sleep_for(pause);
    expectTurnedAway(client.request(ControlMethod::ping));
  }
  // Turned-away peers never reach the handler.
  EXPECT_EQ(fixture.service.calls(), std::vector<ControlMethod>(2, ControlMethod::watch));

  // Closing one watcher frees a place, so the next ping is served.
  watchers.pop_back();
  ASSERT_TRUE(eventually([&] { return server.connectionCount() == 1; }));
  EXPECT_TRUE(pings(fixture.path));
}

// True when the server has closed the connection of `fd` (any line it sent
// before is left unread).
bool closedByServer(int fd) {
  // POLLRDHUP, a Linux flag, reports that the peer has shut its writing side; a zero time-out just
  // checks the present state.
  pollfd entry{fd, POLLRDHUP, 0};
  return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
}

TEST(ControlSocketServerTest, IdlePeersAreClosedSoThatOthersFindRoom) {
  Fixture fixture;
  ControlSocketServer::Options options;
  options.maxConnections = 2;
  options.idleTimeout = 500ms;
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  server.start();
  // Taken before connecting, so the elapsed time bounds when the closes came.
  const auto start = std::chrono::steady_clock::now();
  // One sends nothing, the other half a request: neither is a request.
  auto silent = testing::connectRaw(fixture.path);
  auto halfway = testing::connectRaw(fixture.path);
  testing::sendAll(halfway.get(), R"({"id":1,"method":"pi)");
  // Both places are held by peers that sent no whole request, so a third is turned away until the
  // idle time-out frees them.
  expectTurnedAway(ControlClient(fixture.path, 5s).request(ControlMethod::ping));

  EXPECT_TRUE(LineReader(silent.get()).closesWithoutLine(5s));
  EXPECT_TRUE(LineReader(halfway.get()).closesWithoutLine(5s));
  // Neither close came before the time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, options.idleTimeout);
  EXPECT_TRUE(pings(fixture.path));
}

TEST(ControlSocketServerTest, OnlyConnectionsWithoutARequestAreIdle) {
  Fixture fixture;
  ControlSocketServer::Options options = StubService::atOnce();
  options.idleTimeout = 400ms;
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  server.start();
  auto watcher = testing::connectRaw(fixture.path);
  // The watch is acknowledged but keeps running; the status below never answers.
  testing::sendAll(watcher.get(), requestLine(1, ControlMethod::watch));
  EXPECT_EQ(decode(LineReader(watcher.get()).next()).id, 1);
  auto waiting = testing::connectRaw(fixture.path);  // its request runs until its close
  testing::sendAll(waiting.get(), requestLine(1, ControlMethod::status));
  auto idle = testing::connectRaw(fixture.path);
  // Asks more often than the time-out, for longer than it: the time-out
  // counts from the last answer.
  ControlClient talker(fixture.path, 5s);
  // Six rounds of 100 ms, 600 ms in all, outlast the 400 ms time-out while each gap stays under
  // it.
  for (int round = 0; round < 6; ++round) {
    std::this_thread::sleep_for(options.idleTimeout / 4);
    EXPECT_TRUE(talker.request(ControlMethod::ping).ok) << round;
  }
  EXPECT_TRUE(eventually([&] { return closedByServer(idle.get()); }));

  // Once the talker is quiet it is idle too; the watch and the running
  // request stay.
  ASSERT_TRUE(eventually([&] { return server.connectionCount() == 2; }));
  // Two time-outs pass without closing connections whose requests are still running.
  std::this_thread::sleep_for(options.idleTimeout * 2);
  EXPECT_FALSE(closedByServer(watcher.get()));
  EXPECT_FALSE(closedByServer(waiting.get()));
  EXPECT_EQ(server.connectionCount(), 2u);
  // The watch handler was never told to stop.
  EXPECT_EQ(fixture.service.watchesEnded(), 0);
}

// A ping line padded with spaces to `size` bytes.
std::string paddedPing(std::int64_t id, std::size_t size) {
  std::string line = ControlCoding::encode(ControlRequest(id, ControlMethod::ping));
  line.pop_back();  // the newline
  // Keeps the total at size, newline included: a 31-byte encoding becomes 30 characters, gains
  // size − 31 spaces, then the newline.
  line += std::string(size - line.size() - 1, ' ');
  return line + "\n";
}

TEST(ControlSocketServerTest, BytesWaitingBeyondTheirBoundCloseTheConnection) {
  struct Case {
    const char* name;
    std::size_t perConnection;
    std::size_t overAll;
    std::size_t firstLines;   // waiting on the first connection
    std::size_t secondLines;  // then on the second; it overflows
  };
  // Per connection: three 3000-byte lines, 9000 bytes, pass 8192 on the second connection alone.
  // Over all: two lines waiting on the first and one on the second make 9000 bytes, over 8192 in
  // total though each connection stays far under 1 MiB.
  for (const Case& c : {Case{"per connection", 8192, 1 << 20, 0, 3},
                        Case{"over all connections", 1 << 20, 8192, 2, 1}}) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    // The pings would be answered at once but for the request ahead of them.
    ControlSocketServer::Options options = StubService::atOnce();
    options.maxBufferedBytesPerConnection = c.perConnection;
    options.maxBufferedBytes = c.overAll;
    ControlSocketServer server(fixture.path, fixture.service.handler(), options);
    server.start();
    // Each connection's status request holds its turn, so that the pings wait.
    auto first = testing::connectRaw(fixture.path);
    testing::sendAll(first.get(), requestLine(1, ControlMethod::status));
    for (std::size_t index = 0; index < c.firstLines; ++index) {
      testing::sendAll(first.get(), paddedPing(2, 3000));
    }
    // Waits until status runs, so the pings after it really wait behind it.
    ASSERT_TRUE(eventually([&] { return fixture.service.calls().size() == 1; }));
    auto second = testing::connectRaw(fixture.path);
    testing::sendAll(second.get(), requestLine(1, ControlMethod::status));
    ASSERT_TRUE(eventually([&] { return fixture.service.calls().size() == 2; }));
    for (std::size_t index = 0; index < c.secondLines; ++index) {
      testing::sendAll(second.get(), paddedPing(2, 3000));
    }
    EXPECT_TRUE(LineReader(second.get()).closesWithoutLine());
    // The first connection, within bounds, stays open.
    EXPECT_TRUE(eventually([&] { return server.connectionCount() == 1; }));
  }
}

TEST(ControlSocketServerTest, LinesOfOneConnectionWaitForTheRunningRequest) {
  // Also a ping that would be answered at once on the loop waits.
  for (const auto& [name, options] : {std::pair{"on workers", ControlSocketServer::Options{}},
                                      std::pair{"at once", StubService::atOnce()}}) {
    SCOPED_TRACE(name);
    Fixture fixture;
    ControlSocketServer server(fixture.path, fixture.service.handler(), options);
    server.start();
    {
      auto peer = testing::connectRaw(fixture.path);
      LineReader reader(peer.get());
      // Both lines arrive in one write, so the ping is already read while the watch runs.
      testing::sendAll(peer.get(),
                       requestLine(1, ControlMethod::watch) + requestLine(2, ControlMethod::ping));
      EXPECT_EQ(decode(reader.next()).id, 1);
      EXPECT_EQ(server.connectionCount(), 1u);
    }
    // Closing the connection ends the watch; its waiting ping is never handled.
    EXPECT_TRUE(eventually([&] { return fixture.service.watchesEnded() == 1; }));
    EXPECT_TRUE(eventually([&] { return server.connectionCount() == 0; }));
    // The at-once handler is also logged in calls(), so its absence shows the waiting ping was
    // never handled.
    EXPECT_EQ(fixture.service.calls(), std::vector<ControlMethod>{ControlMethod::watch});
  }
}

TEST(ControlSocketServerTest, ShortRequestsAreAnsweredOnTheLoopAndLongOnesByWorkers) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler(), StubService::atOnce());
  server.start();
  ControlClient client(fixture.path, 5s);
  for (auto method : {ControlMethod::ping, ControlMethod::version, ControlMethod::keyboards}) {
    EXPECT_TRUE(client.request(method).ok) << toString(method);
  }
  // At-once methods run on the loop thread, named orvane.control, so their handler must return
  // quickly; keyboards runs on a worker.
  EXPECT_EQ(fixture.service.threads(), (std::map<ControlMethod, std::string>{
                                           {ControlMethod::ping, "orvane.control"},
                                           {ControlMethod::version, "orvane.control"},
                                           {ControlMethod::keyboards, "orvane.ctl.work"},
                                       }));
}

TEST(ControlSocketServerTest, AnswersKeepTheOrderOfTheirRequests) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler(), StubService::atOnce());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  LineReader reader(peer.get());
  // In one write: answered at once, by a worker, and at once again behind it.
  testing::sendAll(peer.get(), requestLine(1, ControlMethod::ping) + "hello\n" +
                                   requestLine(3, ControlMethod::keyboards) +
                                   requestLine(4, ControlMethod::ping) +
                                   requestLine(5, ControlMethod::version));
  for (std::int64_t id : {1, 0, 3, 4, 5}) EXPECT_EQ(decode(reader.next()).id, id);
}

TEST(ControlSocketServerTest, APeerThatReadsNoAnswerHoldsNoOtherConnection) {
  Fixture fixture;
  ControlSocketServer::Options options = StubService::atOnce();
  // Far beyond the wait of the other peer's ping: the loop must never wait
  // for room itself.
  options.writeTimeout = 60s;
  ControlSocketServer server(fixture.path, fixture.service.handler(), options);
  server.start();

  // Pings in small bursts, each taken by the server before the next, and
  // never a read: its answers fill the socket, then its requests wait, until
  // there are too many of them and the server closes the connection.
  auto flooding = testing::connectRaw(fixture.path);
  // SIOCOUTQ reports bytes still queued on this end that the server has not taken.
  const auto untaken = [fd = flooding.get()] {
    int bytes = 0;
    ::ioctl(fd, SIOCOUTQ, &bytes);
    return bytes;
  };
  std::int64_t sent = 0;
  // Stops once a write fails or times out, or a burst is no longer taken, which is when the server
  // has stopped reading or closed.
  for (bool open = true; open;) {
    std::string burst;
    for (int index = 0; index < 16; ++index) burst += requestLine(++sent, ControlMethod::ping);
    open = UnixSocket::writeAll(flooding.get(), burst, 5s) &&
           eventually([&] { return untaken() == 0; });
  }
  // Another peer is served while the flooding one's answers pile up.
  EXPECT_TRUE(pings(fixture.path));

  // The answers that came are whole lines, in the order of their requests.
  LineReader reader(flooding.get());
  std::int64_t expected = 1;
  while (auto line = reader.next()) EXPECT_EQ(decode(line).id, expected++);
  EXPECT_GT(expected, 1);
  // Fewer answers than requests: the connection closed before all were handled.
  EXPECT_LT(expected, sent);
}

TEST(ControlSocketServerTest, TooManyWaitingLinesCloseTheConnection) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  std::string burst;
  // The first status holds the turn forever, so 39 lines wait; only a bound on waiting lines can
  // close this connection.
  for (int id = 1; id <= 40; ++id) burst += requestLine(id, ControlMethod::status);
  testing::sendAll(peer.get(), burst);
  EXPECT_TRUE(LineReader(peer.get()).closesWithoutLine());
  EXPECT_TRUE(eventually([&] { return server.connectionCount() == 0; }));
}

TEST(ControlSocketServerTest, FailingHandlerClosesItsConnectionOnly) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  auto peer = testing::connectRaw(fixture.path);
  testing::sendAll(peer.get(), requestLine(1, ControlMethod::effects));
  // The throwing handler closes its own connection without an answer; the server keeps serving
  // others.
  EXPECT_TRUE(LineReader(peer.get()).closesWithoutLine());
  EXPECT_TRUE(pings(fixture.path));
}

TEST(ControlSocketServerTest, RespondAfterCloseIsDropped) {
  Fixture fixture;
  ControlSocketServer server(fixture.path, fixture.service.handler());
  server.start();
  {
    ControlClient client(fixture.path, 5s);
    // Sends without reading, so the test can answer through the kept respond.
    client.send(ControlMethod::presets);
    ASSERT_TRUE(eventually([&] { return fixture.service.keptRespond() != nullptr; }));
    // Still open: a late answer arrives.
    fixture.service.keptRespond()(ControlResponse::success(1, ControlResult{}));
    EXPECT_EQ(client.readResponse().id, 1);
  }
  ASSERT_TRUE(eventually([&] { return server.connectionCount() == 0; }));
  // Calls after the close and after stop must be dropped without harm; the test passes when
  // neither crashes.
  fixture.service.keptRespond()(ControlResponse::success(1, ControlResult{}));
  server.stop();
  fixture.service.keptRespond()(ControlResponse::success(1, ControlResult{}));
}

}  // namespace
}  // namespace orvane
