/*
 * Drives ControlClient against a Unix socket that each test plays by hand. HandServer listens on a
 * path in a temporary directory, and the client connects when it is constructed, its connection
 * waiting in the listen queue. The test accepts later, then reads the client's request lines or
 * writes response lines. The cases cover connection errors, the numbered request lines, and how
 * readResponse splits buffered input, times out, is cancelled, and reports closed or garbled
 * streams. They also cover how request waits for the answer to its own id.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <thread>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "SocketTestSupport.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::LineReader;
using testing::TemporaryDirectory;

// Builds a client only to catch the error its constructor throws. If construction succeeds, the
// test is marked failed and unavailable is returned as a placeholder.
ControlClientError connectError(const std::string& path, UnixSocket::PeerCheck check = {}) {
  try {
    ControlClient client(path, 1s, std::nullopt, std::move(check));
  } catch (const ControlClientError& error) {
    return error;
  }
  ADD_FAILURE() << "connected to " << path;
  return ControlClientError::unavailable();
}

// A server the test plays by hand: the client's connect completes in the
// listen queue, and the test accepts afterwards.
struct HandServer {
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  std::string path = directory.file("control.sock");
  FileDescriptor listener = testing::listenRaw(path);

  // Blocks in accept with no timeout, so it is called only once the client's connection is already
  // queued.
  FileDescriptor accept() { return FileDescriptor(::accept(listener.get(), nullptr, nullptr)); }
};

// Encodes a whole line, newline included, holding either an empty result or a failure with
// placeholder code and message. Tests join several of these into one write.
std::string responseLine(std::int64_t id, bool ok = true) {
  return ok ? ControlCoding::encode(ControlResponse::success(id, ControlResult{}))
            : ControlCoding::encode(ControlResponse::failure(id, ControlFailure("x", "y")));
}

TEST(ControlClientTest, ConnectFailures) {
  TemporaryDirectory directory{TemporaryDirectory::kSocketBase};
  const std::string stale = directory.file("stale.sock");
  // A socket file with no listener behind it refuses the connection and is reported as
  // unavailable, like a missing path.
  testing::leaveStaleSocket(stale);
  const std::string regular = directory.file("file");
  std::ofstream(regular) << "x";
  // One slash and 103 letters make 104 bytes, which is reported as pathTooLong. The 103-byte case
  // below ("/tmp/" is 5 bytes plus 98 letters) is not too long and only finds nothing there.
  const std::string longPath = "/" + std::string(103, 'a');

  struct Case {
    std::string name;
    std::string path;
    ControlClientError expected;
  };
  const Case cases[] = {
      {"nothing there", directory.file("none.sock"), ControlClientError::unavailable()},
      {"stale socket", stale, ControlClientError::unavailable()},
      {"regular file", regular, ControlClientError::notASocket(regular)},
      {"directory", directory.path().string(),
       ControlClientError::notASocket(directory.path().string())},
      {"104 bytes", longPath, ControlClientError::pathTooLong(longPath)},
      {"103 bytes, nothing there", "/tmp/" + std::string(98, 'a'),
       ControlClientError::unavailable()},
      {"empty path", "", ControlClientError::unavailable()},
  };
  for (const auto& c : cases) EXPECT_EQ(connectError(c.path), c.expected) << c.name;
}

TEST(ControlClientTest, ServerOfAnotherUserIsRefused) {
  HandServer server;
  // The peer check returns false for any user id, so connecting is refused with EACCES even though
  // a server is listening.
  EXPECT_EQ(connectError(server.path, [](uid_t) { return false; }),
            ControlClientError::system("connect", EACCES));
}

TEST(ControlClientTest, SendsNumberedRequestsWithItsClientKind) {
  HandServer server;
  // The third argument names the client kind, which every request line then carries as the client
  // key.
  ControlClient client(server.path, 1s, std::string(ControlClientKind::cli));
  // Ids start at 1 and grow by one per send; sending does not wait for the server to accept.
  EXPECT_EQ(client.send(ControlMethod::ping), 1);
  ControlParams params;
  params.profile = 2;
  EXPECT_EQ(client.send(ControlMethod::activateProfile, params), 2);

  auto peer = server.accept();
  LineReader reader(peer.get());
  // Keys come out sorted and without spaces, ending with v set to 1.
  EXPECT_EQ(reader.next(), "{\"client\":\"cli\",\"id\":1,\"method\":\"ping\",\"v\":1}");
  EXPECT_EQ(
      reader.next(),
      "{\"client\":\"cli\",\"id\":2,\"method\":\"activateProfile\",\"params\":{\"profile\":2},"
      "\"v\":1}");
}

TEST(ControlClientTest, ResponsesOfOneReadComeOneByOne) {
  HandServer server;
  ControlClient client(server.path, 1s);
  auto peer = server.accept();
  // Two whole lines and the start of a third arrive in a single write.
  testing::sendAll(peer.get(), responseLine(1) + responseLine(2) + "{\"id\":3,");
  EXPECT_EQ(client.readResponse().id, 1);
  peer.reset();  // what follows comes from the buffer alone
  // The unfinished third piece is still in the buffer, and with the peer closed it can never
  // finish, so the next read throws.
  EXPECT_EQ(client.readResponse().id, 2);
  // An unfinished line is no response.
  EXPECT_THROW(client.readResponse(), ControlClientError);
}

TEST(ControlClientTest, ClosedServerIsDisconnected) {
  // A server that closes with the request unread (as it does with a peer
  // beyond its connection bound) resets the connection: a close all the same.
  for (const bool requestUnread : {false, true}) {
    SCOPED_TRACE(requestUnread ? "request unread" : "nothing sent");
    HandServer server;
    ControlClient client(server.path, 1s);
    if (requestUnread) client.send(ControlMethod::ping);
    auto peer = server.accept();
    if (requestUnread) {
      // Waits until the ping has reached the server, so the close below happens with the request
      // unread and resets the connection.
      pollfd entry{peer.get(), POLLIN, 0};
      ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    }
    peer.reset();
    try {
      client.readResponse();
      ADD_FAILURE();
    } catch (const ControlClientError& error) {
      // Both a clean close and a reset are reported as disconnected.
      EXPECT_EQ(error, ControlClientError::disconnected());
    }
  }
}

TEST(ControlClientTest, WhatAServerSaidBeforeItClosedIsRead) {
  // As a server answers a peer it turns away: at once, then it closes, the
  // request unread or not yet sent.
  for (const bool sentFirst : {true, false}) {
    SCOPED_TRACE(sentFirst ? "request unread" : "request sent after the close");
    HandServer server;
    ControlClient client(server.path, 1s);
    std::optional<std::int64_t> id;
    if (sentFirst) id = client.send(ControlMethod::ping);
    {
      auto peer = server.accept();
      // The server answers with id 0 and a failure, then the peer closes at the end of the block,
      // before the client reads.
      testing::sendAll(peer.get(), responseLine(0, false));
    }
    // Sending after the server has closed still succeeds here and still numbers the request 1.
    if (!sentFirst) id = client.send(ControlMethod::ping);
    EXPECT_EQ(id, 1);
    const ControlResponse answer = client.readResponse();
    EXPECT_EQ(answer.id, 0);
    EXPECT_FALSE(answer.ok);
    // Once the buffered answer is consumed, the next read meets the closed connection and throws.
    EXPECT_THROW(client.readResponse(), ControlClientError);
  }
}

TEST(ControlClientTest, SilentServerTimesOut) {
  HandServer server;
  // With a 30 ms limit and a server that accepts but never writes, readResponse ends with timeout.
  ControlClient client(server.path, 30ms);
  auto peer = server.accept();
  try {
    client.readResponse();
    FAIL();
  } catch (const ControlClientError& error) {
    EXPECT_EQ(error, ControlClientError::timeout());
  }
}

TEST(ControlClientTest, StopEndsAWaitWithoutTimeOut) {
  HandServer server;
  // No timeout is set, so only the stop token can end the wait. The stop may come before or during
  // the read, and either way CancellationError is expected.
  ControlClient client(server.path, std::nullopt);
  auto peer = server.accept();
  std::stop_source stop;
  std::jthread stopper([&] { stop.request_stop(); });
  EXPECT_THROW(client.readResponse(stop.get_token()), CancellationError);
}

TEST(ControlClientTest, UnreadableResponses) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a response", "{\"id\":1}\n"},
      {"not JSON", "hello\n"},
      {"over the limit without newline", std::string(65537, ' ')},
  };
  for (const auto& c : cases) {
    HandServer server;
    ControlClient client(server.path, 1s);
    auto peer = server.accept();
    // The bytes are written from a separate thread so that a large write cannot block the test
    // while the client is reading.
    std::jthread writer([&] { UnixSocket::writeAll(peer.get(), c.bytes, 5s); });
    try {
      client.readResponse();
      ADD_FAILURE() << c.name;
    } catch (const ControlClientError& error) {
      EXPECT_EQ(error, ControlClientError::malformedResponse()) << c.name;
    }
  }
}

TEST(ControlClientTest, RequestSkipsOtherAnswersAndTakesTheUnreadableLineAnswer) {
  HandServer server;
  ControlClient client(server.path, 1s);
  auto peer = server.accept();
  testing::sendAll(peer.get(), responseLine(7) + responseLine(1));
  // request sends id 1, passes over the answer for id 7 and returns the one for id 1.
  EXPECT_EQ(client.request(ControlMethod::ping).id, 1);

  // A success with id 0 is passed over, but a failure with id 0 answers the pending request, as
  // the test name says for a line the server could not read.
  testing::sendAll(peer.get(), responseLine(0, true) + responseLine(0, false));
  auto answer = client.request(ControlMethod::ping);
  EXPECT_EQ(answer.id, 0);
  EXPECT_FALSE(answer.ok);
}

TEST(ControlClientTest, WriteToAGoneServerIsDisconnected) {
  HandServer server;
  ControlClient client(server.path, 1s);
  // The accepted end is closed at once, before the client writes anything.
  server.accept().reset();
  try {
    // The first write may still land in the buffer; the next one meets the closed end.
    client.send(ControlMethod::ping);
    client.send(ControlMethod::ping);
    FAIL();
  } catch (const ControlClientError& error) {
    EXPECT_EQ(error, ControlClientError::disconnected());
  }
}

}  // namespace
}  // namespace orvane
