/*
 * Tests a wrapper transport that sits over an inner transport and does three things: it answers
 * nameless tools/call requests itself, tracks which request ids still await a response, and drains
 * at end of input by waiting for those responses up to a time limit. A FakeTransport plays the
 * inner transport. The test feeds it inbound lines, reads what was sent, and injects connect, send
 * or read failures. ControlledDrainTimer replaces the drain limit, so a test decides when the
 * limit passes and can count how often a drain began and how often it was stopped early. Tests
 * pull a line through receive() before checking state.
 */
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTransport.hpp"
#include "MCP/DrainingTransport.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

using testing::ControlledDrainTimer;
using testing::FakeTransport;
using namespace std::chrono_literals;

// Expected error reply for id 3, compared as exact text. Key order (error, id, jsonrpc) and the
// message bytes must match what the transport writes, not merely be equal JSON.
const std::string kNoNameReply3 =
    R"({"error":{"code":-32602,"message":"Invalid params: tools/call 缺少工具名 name"},"id":3,"jsonrpc":"2.0"})";

// One input line for missingToolNameReply and the reply it must produce. A nullopt reply means the
// line passes on to the server untouched. `name` becomes the test-name suffix.
struct ReplyCase {
  const char* name;
  std::string line;
  std::optional<std::string> reply;
};

class MissingToolName : public ::testing::TestWithParam<ReplyCase> {};

// The function is static, so each line is judged on its own, with no connected transport or
// session state.
TEST_P(MissingToolName, IsAnsweredByTheTransportOnly) {
  EXPECT_EQ(DrainingTransport::missingToolNameReply(GetParam().line), GetParam().reply);
}

// A reply is due only for a tools/call with a non-null id whose params lack a string name: missing
// name, non-string name, no params, or params not an object. The id is echoed as written, so a
// string id stays a string and a number past 64 bits keeps all its digits. An empty-string name, a
// notification, a null id, another method, non-JSON text and a batch all pass on.
INSTANTIATE_TEST_SUITE_P(
    Lines, MissingToolName,
    ::testing::Values(
        ReplyCase{"NoName",
                  R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{}}})",
                  kNoNameReply3},
        ReplyCase{"NameNotText",
                  R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":5}})",
                  kNoNameReply3},
        ReplyCase{"NoParams", R"({"jsonrpc":"2.0","id":3,"method":"tools/call"})", kNoNameReply3},
        ReplyCase{"ParamsNotObject",
                  R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":[]})", kNoNameReply3},
        ReplyCase{
            "StringIdKept", R"({"jsonrpc":"2.0","id":"a/b","method":"tools/call"})",
            R"({"error":{"code":-32602,"message":"Invalid params: tools/call 缺少工具名 name"},"id":"a/b","jsonrpc":"2.0"})"},
        ReplyCase{
            "BigIdKept",
            R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"tools/call"})",
            R"({"error":{"code":-32602,"message":"Invalid params: tools/call 缺少工具名 name"},"id":123456789012345678901234567890,"jsonrpc":"2.0"})"},
        ReplyCase{"EmptyNamePassesOn",
                  R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":""}})",
                  std::nullopt},
        ReplyCase{"NotificationPassesOn", R"({"jsonrpc":"2.0","method":"tools/call"})",
                  std::nullopt},
        ReplyCase{"NullIdPassesOn", R"({"jsonrpc":"2.0","id":null,"method":"tools/call"})",
                  std::nullopt},
        ReplyCase{"OtherMethod", R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})", std::nullopt},
        ReplyCase{"NotJson", "tools/call", std::nullopt},
        ReplyCase{"Batch", R"([{"jsonrpc":"2.0","id":3,"method":"tools/call"}])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One step of a session: a line from the client, or a line the server sends.
struct Step {
  // True for a client line, which is fed to the inner transport and read back through receive().
  // False for a server line, which goes out through send().
  bool inbound;
  std::string line;
};

// inFlight is the exact set expected at the end. Each entry is "n:" plus the number's text or "s:"
// plus the string id.
struct TrackingCase {
  const char* name;
  std::vector<Step> steps;
  std::set<std::string> inFlight;
};

class InFlightTracking : public ::testing::TestWithParam<TrackingCase> {};

// Steps run in order, so a response can only clear an id that was fed before it.
TEST_P(InFlightTracking, FollowsRequestsResponsesAndCancellations) {
  FakeTransport inner;
  // No drain timer is given, and these cases never end input, so no drain starts.
  DrainingTransport transport(inner, nullptr, 25s);
  transport.connect();
  for (const Step& step : GetParam().steps) {
    if (step.inbound) {
      inner.feed(step.line);
      // Every line in these cases reaches the server; reading it orders the pump.
      auto passed = transport.receive().next();
      // ASSERT stops the case here if the transport kept the line back instead of passing it on.
      ASSERT_TRUE(passed);
      EXPECT_EQ(passed->data, step.line);
    } else {
      transport.send(step.line);
    }
  }
  EXPECT_EQ(transport.inFlight(), GetParam().inFlight);
}

// Shorthands for building steps in the case table below.
Step in(std::string line) { return {true, std::move(line)}; }
Step out(std::string line) { return {false, std::move(line)}; }

// Number 7 and string "7" are different ids ("n:7" vs "s:7"), so one cannot clear the other. A
// batch tracks or clears each element. A notification is never tracked. notifications/cancelled
// with a requestId drops that id. A server line carrying both id and method is a server request
// and clears nothing. Non-JSON passes on untracked.
INSTANTIATE_TEST_SUITE_P(
    Sessions, InFlightTracking,
    ::testing::Values(
        TrackingCase{"RequestStaysUntilAnswered", {in(R"({"id":1,"method":"ping"})")}, {"n:1"}},
        TrackingCase{"ResponseClears",
                     {in(R"({"id":1,"method":"ping"})"), out(R"({"id":1,"result":{}})")},
                     {}},
        TrackingCase{"NumberNotClearedByString",
                     {in(R"({"id":7,"method":"ping"})"), out(R"({"id":"7","result":{}})")},
                     {"n:7"}},
        TrackingCase{"BatchOfTwoRequests",
                     {in(R"([{"id":1,"method":"a"},{"id":"x","method":"b"}])")},
                     {"n:1", "s:x"}},
        TrackingCase{"BatchOfTwoResponses",
                     {in(R"([{"id":1,"method":"a"},{"id":2,"method":"b"}])"),
                      out(R"([{"id":1,"result":{}},{"id":2,"result":{}}])")},
                     {}},
        TrackingCase{
            "NotificationIsNotTracked", {in(R"({"method":"notifications/initialized"})")}, {}},
        TrackingCase{"CancellationClears",
                     {in(R"({"id":4,"method":"tools/call","params":{"name":"x"}})"),
                      in(R"({"method":"notifications/cancelled","params":{"requestId":4}})")},
                     {}},
        TrackingCase{"ServerRequestChangesNothing",
                     {in(R"({"id":1,"method":"ping"})"), out(R"({"id":1,"method":"ping"})")},
                     {"n:1"}},
        TrackingCase{"NotJsonPassesOn", {in("hello")}, {}},
        // Beyond 64 bits two ids are told apart by their text, not by the
        // double the JSON reader makes of both.
        TrackingCase{"BigIdsTrackedApart",
                     {in(R"({"id":123456789012345678901234567890,"method":"ping"})"),
                      in(R"({"id":123456789012345678901234567891,"method":"ping"})"),
                      out(R"({"id":123456789012345678901234567890,"result":{}})")},
                     {"n:123456789012345678901234567891"}},
        TrackingCase{
            "BigIdCancelled",
            {in(R"({"id":123456789012345678901234567890,"method":"tools/call","params":{"name":"x"}})"),
             in(R"({"id":123456789012345678901234567891,"method":"tools/call","params":{"name":"x"}})"),
             in(R"({"method":"notifications/cancelled","params":{"requestId":123456789012345678901234567891}})")},
            {"n:123456789012345678901234567890"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The nameless call is answered on the inner transport and never reaches receive(), so the first
// line read is "next". Exactly one line is sent, and id 3 is not tracked.
TEST(DrainingTransport, MissingToolNameIsAnsweredAndNotPassedOn) {
  FakeTransport inner;
  DrainingTransport transport(inner, nullptr, 25s);
  transport.connect();
  inner.feed(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{}}})");
  inner.feed("next");
  auto passed = transport.receive().next();
  ASSERT_TRUE(passed);
  EXPECT_EQ(passed->data, "next");
  EXPECT_EQ(inner.sent(), std::vector<std::string>{kNoNameReply3});
  EXPECT_TRUE(transport.inFlight().empty());
}

// Only a notification came in, so nothing is outstanding at end of input. The stream ends at the
// next read and the timer is never started.
TEST(DrainingTransport, EndWithNothingOutstandingEndsAtOnce) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"method":"notifications/initialized"})");
  inner.endInput();
  EXPECT_TRUE(transport.receive().next());
  EXPECT_FALSE(transport.receive().next());
  EXPECT_EQ(timer.started(), 0);
}

// Trace: request 1 arrives and input ends, so a drain starts. The response to 1 empties the
// tracked set, which stops the timer before its limit (stoppedEarly 1) and ends the stream. The
// response itself is still written (one sent line).
TEST(DrainingTransport, EndRightAfterARequestWaitsForItsResponse) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"id":1,"method":"tools/call","params":{"name":"get_status"}})");
  inner.endInput();
  ASSERT_TRUE(transport.receive().next());
  // The timer runs apart from the test thread. Sending before it starts would test the no-drain
  // path instead.
  timer.waitUntilStarted();  // draining now
  transport.send(R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_FALSE(transport.receive().next());
  EXPECT_EQ(timer.stoppedEarly(), 1);
  EXPECT_EQ(inner.sent().size(), 1u);
}

// Expiry ends the stream while "n:1" is still tracked. A response sent after that still reaches
// the inner transport.
TEST(DrainingTransport, UnansweredRequestEndsWhenTheDrainLimitPasses) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"id":1,"method":"tools/call","params":{"name":"get_status"}})");
  inner.endInput();
  ASSERT_TRUE(transport.receive().next());
  timer.waitUntilStarted();
  timer.expire();
  EXPECT_FALSE(transport.receive().next());
  EXPECT_EQ(transport.inFlight(), std::set<std::string>{"n:1"});
  // A late response is still written.
  transport.send(R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(inner.sent().size(), 1u);
}

// The cancellation arrives before input ends, so nothing is outstanding and no drain starts. Both
// lines still reach the server.
TEST(DrainingTransport, CancelledRequestIsNotWaitedFor) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"id":"c","method":"tools/call","params":{"name":"get_status"}})");
  inner.feed(R"({"method":"notifications/cancelled","params":{"requestId":"c"}})");
  inner.endInput();
  EXPECT_TRUE(transport.receive().next());
  EXPECT_TRUE(transport.receive().next());
  EXPECT_FALSE(transport.receive().next());
  EXPECT_EQ(timer.started(), 0);
}

// disconnect() during a drain ends the stream at once, and it disconnects the inner transport
// exactly once.
TEST(DrainingTransport, DisconnectDuringADrainEndsItAtOnce) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"id":1,"method":"ping"})");
  inner.endInput();
  ASSERT_TRUE(transport.receive().next());
  timer.waitUntilStarted();
  transport.disconnect();
  EXPECT_FALSE(transport.receive().next());
  EXPECT_EQ(inner.disconnectCount(), 1);
}

// A read error from the inner stream is rethrown by receive() with its code, even with request 1
// outstanding, and no drain timer is started.
TEST(DrainingTransport, InnerReadErrorEndsTheStreamWithItWithoutDraining) {
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport transport(inner, nullptr, 25s, timer.timer());
  transport.connect();
  inner.feed(R"({"id":1,"method":"ping"})");
  inner.failInput(EIO);
  ASSERT_TRUE(transport.receive().next());
  // try/catch instead of EXPECT_THROW, so that the error's code can be checked as well.
  try {
    transport.receive().next();
    FAIL() << "expected the inner error";
  } catch (const MCPTransportError& error) {
    EXPECT_EQ(error.code, EIO);
  }
  EXPECT_EQ(timer.started(), 0);
}

// The send error propagates to the caller, and id 1 stays tracked because its response never went
// out.
TEST(DrainingTransport, FailedSendLeavesTheRequestInFlight) {
  FakeTransport inner;
  DrainingTransport transport(inner, nullptr, 25s);
  transport.connect();
  inner.feed(R"({"id":1,"method":"ping"})");
  ASSERT_TRUE(transport.receive().next());
  inner.sendFailure = EPIPE;
  EXPECT_THROW(transport.send(R"({"id":1,"result":{}})"), MCPTransportError);
  EXPECT_EQ(transport.inFlight(), std::set<std::string>{"n:1"});
}

// The inner connect error surfaces from connect() as MCPTransportError.
TEST(DrainingTransport, ConnectFailureStartsNothing) {
  FakeTransport inner;
  inner.connectFailure = EBADF;
  DrainingTransport transport(inner, nullptr, 25s);
  EXPECT_THROW(transport.connect(), MCPTransportError);
}

}  // namespace
}  // namespace orvane
