/*
 * Drives MCPServer through FakeTransport, sometimes wrapped in DrainingTransport, and checks the
 * lines it writes. Handlers supplies the tools-list and tool-call callbacks, and its "block" and
 * "stubborn" tools let a test hold calls in flight and then release or cancel them. Each test runs
 * in the order start, feed lines, end input, waitUntilCompleted, stop, then inspects inner.sent().
 * The cases cover the JSON-RPC answers, cancellation, draining at end of input and its time limit,
 * concurrent calls, exact id echoing, and failures to write or connect.
 */
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTransport.hpp"
#include "MCP/DrainingTransport.hpp"
#include "MCP/MCPServer.hpp"
#include "MCP/MCPToolHandlers.hpp"
#include "MCPRequestLines.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {
namespace {

using testing::cancellation;
using testing::ControlledDrainTimer;
using testing::FakeTransport;
using testing::toolCall;
using namespace std::chrono_literals;

// The four fields come back in the initialize answer: the name, the title and the version under
// serverInfo, and the last one as instructions, as kServerInfo and kInstructions show.
MCPServerIdentity identity() { return {"orvane-ruzezuv", "ORVANE Ruzezuv", "1.2", "说明"}; }

// Tool calls that answer {"echo": params} at once; for the tool "block" they
// wait until the test releases them or the call is cancelled, and for the
// tool "stubborn" until the test releases them, whatever the cancellation.
class Handlers {
 public:
  // The first callback answers tools/list with an empty list. The second runs tools/call and gets
  // the request's params together with the call's stop token.
  MCPToolHandlers handlers() {
    return MCPToolHandlers{[](const Json&) {
                             return Json{{"tools", Json::array()}};
                           },
                           [this](const Json& params, std::stop_token stop) -> Json {
                             // The MCPError thrown here reaches the client as -32602. Its message
                             // gets an "Invalid params: " prefix and its text is repeated under
                             // data.detail, as the ToolCallError case expects.
                             if (params.value("name", "") == "fail")
                               throw MCPError(MCPError::invalidParams, "未知工具 fail");
                             const std::string name = params.value("name", "");
                             if (name != "block" && name != "stubborn") {
                               return Json{{"echo", params}};
                             }
                             // entered_ is raised under the mutex, and every waiter is woken, so
                             // waitUntilEntered can tell when this call has arrived.
                             std::unique_lock lock(mutex_);
                             ++entered_;
                             condition_.notify_all();
                             // For "block", the call's own stop token ends the wait once the call
                             // is cancelled. "stubborn" passes a default stop_token, which can
                             // never be stopped, so only release() frees it. A call woken by its
                             // stop token returns {"released":false}.
                             condition_.wait(lock, name == "block" ? stop : std::stop_token{},
                                             [&] { return released_; });
                             return Json{{"released", released_}};
                           }};
  }
  // entered_ only ever grows, so waitUntilEntered(2) returns once two blocking calls have started,
  // whether or not they have finished since.
  void waitUntilEntered(int count = 1) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return entered_ >= count; });
  }
  // released_ is never reset, so after release() every later "block" or "stubborn" call returns at
  // once.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    condition_.notify_all();
  }

 private:
  std::mutex mutex_;
  // A condition_variable_any is needed because its wait overload takes a stop_token.
  std::condition_variable_any condition_;
  int entered_ = 0;
  bool released_ = false;
};

// Parsing each line lets the tests compare messages as JSON, so key order and whitespace do not
// matter.
std::vector<Json> parsedLines(const std::vector<std::string>& lines) {
  std::vector<Json> parsed;
  for (const std::string& line : lines) parsed.push_back(parseJson(line));
  return parsed;
}

// One exchange: the lines a client sends, then end of input; the lines the
// server answers, compared as JSON in the order written.
struct ExchangeCase {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  // When true, an overlong line is fed before the input lines.
  bool overlongFirst = false;
};

class ServerExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ServerExchange, AnswersAsJsonRpc) {
  const ExchangeCase& c = GetParam();
  Handlers handlers;
  FakeTransport inner;
  // The 25-second drain lets a tool call that is still running after end of input write its answer
  // before the session completes. The second argument is left as nullptr.
  DrainingTransport draining(inner, nullptr, 25s);
  MCPServer server(identity(), handlers.handlers());
  server.start(draining);
  if (c.overlongFirst) inner.feedOverlong();
  for (const std::string& line : c.input) inner.feed(line);
  inner.endInput();
  // The test waits for the session to finish before calling stop, so every answer is in
  // inner.sent() by the time it is compared.
  server.waitUntilCompleted();
  server.stop();
  std::vector<Json> expected;
  for (const std::string& line : c.expected) expected.push_back(parseJson(line));
  EXPECT_EQ(parsedLines(inner.sent()), expected);
}

const std::string kInstructions = R"("instructions":"说明")";
const std::string kServerInfo =
    R"("serverInfo":{"name":"orvane-ruzezuv","title":"ORVANE Ruzezuv","version":"1.2"})";
const std::string kCapabilities = R"("capabilities":{"tools":{"listChanged":false}})";

// The answer is built from the same fragments the server is expected to produce. Since it is
// compared as parsed JSON, its key order is free.
std::string initializeAnswer(const std::string& version) {
  return R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":")" + version + "\"," +
         kCapabilities + "," + kServerInfo + "," + kInstructions + "}}";
}

std::string initialize(const std::string& version) {
  return R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" +
         version + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
}

// Known protocol versions are kept, and an unknown one is answered with the newest, 2025-06-18.
// Notifications and client responses get no answer, and neither does a batch made only of
// notifications. A batch is answered with an array that leaves out its notifications. A parse
// error, an id that is an object, a value that is not an object, or an empty batch is answered
// with id null. Bytes after a NUL make the whole line a parse error. The missing-tool-name answer
// has sorted keys, unlike the others.
INSTANTIATE_TEST_SUITE_P(
    Messages, ServerExchange,
    ::testing::Values(
        ExchangeCase{
            "InitializeNewest", {initialize("2025-06-18")}, {initializeAnswer("2025-06-18")}},
        ExchangeCase{
            "InitializeOlderKept", {initialize("2025-03-26")}, {initializeAnswer("2025-03-26")}},
        ExchangeCase{
            "InitializeOldest", {initialize("2024-11-05")}, {initializeAnswer("2024-11-05")}},
        ExchangeCase{"InitializeUnknownOffersNewest",
                     {initialize("1999-01-01")},
                     {initializeAnswer("2025-06-18")}},
        ExchangeCase{
            "InitializeWithoutVersion",
            {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"},
            {R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: initialize needs a protocolVersion text","data":{"detail":"initialize needs a protocolVersion text"}}})"}},
        ExchangeCase{"Ping",
                     {R"({"jsonrpc":"2.0","id":"p","method":"ping"})"},
                     {R"({"jsonrpc":"2.0","id":"p","result":{}})"}},
        ExchangeCase{"InitializedNotificationIsSilent",
                     {R"({"jsonrpc":"2.0","method":"notifications/initialized"})"},
                     {}},
        ExchangeCase{
            "UnknownMethod",
            {R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})"},
            {R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found: resources/list","data":{"detail":"resources/list"}}})"}},
        ExchangeCase{"UnknownNotificationIsSilent", {R"({"jsonrpc":"2.0","method":"x/y"})"}, {}},
        ExchangeCase{
            "ParseError",
            {"{nope"},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"}},
        ExchangeCase{
            "BytesAfterANulAreAParseError",
            {std::string(R"({"jsonrpc":"2.0","id":7,"method":"ping"})") + std::string("\0junk", 5)},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"}},
        ExchangeCase{
            "WrongVersion",
            {R"({"jsonrpc":"1.0","id":5,"method":"ping"})"},
            {R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid Request"}})"}},
        ExchangeCase{
            "NotAnObject",
            {"42"},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"}},
        ExchangeCase{
            "ObjectId",
            {R"({"jsonrpc":"2.0","id":{},"method":"ping"})"},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"}},
        ExchangeCase{
            "EmptyBatch",
            {"[]"},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: empty batch","data":{"detail":"empty batch"}}})"}},
        ExchangeCase{
            "Batch",
            {R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"t"}}])"},
            {R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":2,"result":{"echo":{"name":"t"}}}])"}},
        ExchangeCase{"BatchOfNotificationsIsSilent",
                     {R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])"},
                     {}},
        ExchangeCase{"ClientResponseIsIgnored", {R"({"jsonrpc":"2.0","id":9,"result":{}})"}, {}},
        ExchangeCase{
            "ToolCall",
            {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"t","arguments":{"a":"/"}}})"},
            {R"({"jsonrpc":"2.0","id":3,"result":{"echo":{"name":"t","arguments":{"a":"/"}}}})"}},
        ExchangeCase{
            "ToolCallError",
            {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"fail"}})"},
            {R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Invalid params: 未知工具 fail","data":{"detail":"未知工具 fail"}}})"}},
        ExchangeCase{
            "MissingToolNameAnsweredByTheTransport",
            {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{}}})"},
            {R"({"error":{"code":-32602,"message":"Invalid params: tools/call 缺少工具名 name"},"id":3,"jsonrpc":"2.0"})"}},
        ExchangeCase{
            "OverlongLineAnsweredAndServingGoesOn",
            {R"({"jsonrpc":"2.0","id":1,"method":"ping"})"},
            {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: message line too long","data":{"detail":"message line too long"}}})",
             R"({"jsonrpc":"2.0","id":1,"result":{}})"},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no DrainingTransport here, so the test checks only those lines that were written.
TEST(MCPServer, WritesCompactLinesWithPlainSlashes) {
  Handlers handlers;
  FakeTransport inner;
  MCPServer server(identity(), handlers.handlers());
  server.start(inner);
  inner.feed(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"a/b"}})");
  inner.endInput();
  server.waitUntilCompleted();
  server.stop();
  // The reader ended at once (no drain without the draining transport), so the call may or may
  // not have answered; when it did, its line has no whitespace and no escaped slash.
  for (const std::string& line : inner.sent()) {
    // Each sent line is one message: a line feed inside it would break the line framing.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find("\\/"), std::string::npos);
    EXPECT_EQ(line.find(' '), std::string::npos);
  }
}

// The test waits until the call is running before it sends the cancellation, so the cancellation
// reaches a call in flight. The "block" call then ends through its stop token, yet only the ping's
// answer is written.
TEST(MCPServer, CancelledCallSendsNoResultAndServingGoesOn) {
  Handlers handlers;
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport draining(inner, nullptr, 25s, timer.timer());
  MCPServer server(identity(), handlers.handlers());
  server.start(draining);
  inner.feed(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"block"}})");
  handlers.waitUntilEntered();
  inner.feed(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})");
  inner.feed(R"({"jsonrpc":"2.0","id":8,"method":"ping"})");
  inner.endInput();
  server.waitUntilCompleted();
  server.stop();
  EXPECT_EQ(parsedLines(inner.sent()),
            std::vector<Json>{parseJson(R"({"jsonrpc":"2.0","id":8,"result":{}})")});
}

TEST(MCPServer, EndOfInputWaitsForACallInFlight) {
  Handlers handlers;
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport draining(inner, nullptr, 25s, timer.timer());
  MCPServer server(identity(), handlers.handlers());
  server.start(draining);
  inner.feed(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"block"}})");
  inner.endInput();
  handlers.waitUntilEntered();
  // Waiting until the drain timer has started shows that end of input was seen while the call was
  // still running, so the session is draining rather than finished.
  timer.waitUntilStarted();  // the session is draining, not over
  handlers.release();
  server.waitUntilCompleted();
  server.stop();
  EXPECT_EQ(parsedLines(inner.sent()),
            std::vector<Json>{parseJson(R"({"jsonrpc":"2.0","id":1,"result":{"released":true}})")});
}

// Expiring the drain timer completes the session while the call is still blocked. The transport is
// disconnected once, and no answer is written.
TEST(MCPServer, DrainLimitEndsTheSessionAndStopDropsTheLateCall) {
  Handlers handlers;
  FakeTransport inner;
  ControlledDrainTimer timer;
  DrainingTransport draining(inner, nullptr, 25s, timer.timer());
  MCPServer server(identity(), handlers.handlers());
  server.start(draining);
  inner.feed(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"block"}})");
  inner.endInput();
  handlers.waitUntilEntered();
  timer.waitUntilStarted();
  timer.expire();
  server.waitUntilCompleted();
  server.stop();  // cancels the blocked call, which then answers nothing
  EXPECT_TRUE(inner.sent().empty());
  EXPECT_EQ(inner.disconnectCount(), 1);
}

TEST(MCPServer, CallsRunConcurrently) {
  Handlers handlers;
  FakeTransport inner;
  // With 2 passed as the third argument, both "block" calls can be inside their handlers at the
  // same time.
  MCPServer server(identity(), handlers.handlers(), 2);
  server.start(inner);
  inner.feed(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"block"}})");
  inner.feed(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"block"}})");
  handlers.waitUntilEntered(2);
  inner.feed(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  // The reader is not held up by the running calls.
  EXPECT_EQ(parseJson(inner.waitForSent(1).at(0)),
            parseJson(R"({"jsonrpc":"2.0","id":3,"result":{}})"));
  handlers.release();
  inner.waitForSent(3);
  inner.endInput();
  server.waitUntilCompleted();
}

// "stubborn" calls keep running after they are cancelled. The fifth call must still be answered
// within 10 seconds, so cancelled calls that keep running must not hold up a new call.
TEST(MCPServer, CancelledCallsThatRunOnDoNotQueueTheNextCall) {
  Handlers handlers;
  FakeTransport inner;
  MCPServer server(identity(), handlers.handlers());
  server.start(inner);
  // Four calls whose work goes on after the client cancelled them, as a
  // route blocked on a socket does until its time-out.
  for (int id = 1; id <= 4; ++id) inner.feed(toolCall(id, "stubborn"));
  handlers.waitUntilEntered(4);
  for (int id = 1; id <= 4; ++id) inner.feed(cancellation(id));
  inner.feed(toolCall(5, "t"));
  const auto sent = inner.waitForSent(1, 10s);
  EXPECT_EQ(
      parsedLines(sent),
      std::vector<Json>{parseJson(R"({"jsonrpc":"2.0","id":5,"result":{"echo":{"name":"t"}}})")});
  handlers.release();
  inner.endInput();
  server.waitUntilCompleted();
  server.stop();
  // The cancelled calls answered nothing.
  EXPECT_EQ(inner.sent().size(), 1u);
}

// Each answer is compared as raw text, not as parsed JSON. This checks that the keys are sorted
// and the output compact, and that the id text comes back unchanged: 2e3 stays 2e3, and
// -98765432109876543210 keeps every digit.
TEST(MCPServer, EchoesEveryIdExactlyAsItCame) {
  // Beyond 64 bits the JSON reader holds a number as a double; the answer
  // still carries the client's own text.
  for (const std::string id : {"123456789012345678901234567890", "-98765432109876543210",
                               "18446744073709551616", "1.50", "2e3", "7", "\"x\""}) {
    SCOPED_TRACE(id);
    Handlers handlers;
    FakeTransport inner;
    DrainingTransport draining(inner, nullptr, 25s);
    MCPServer server(identity(), handlers.handlers());
    server.start(draining);
    const std::vector<std::pair<std::string, std::string>> exchanges = {
        {R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})",
         R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"t"}})",
         R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"echo":{"name":"t"}}})"},
        {R"([{"jsonrpc":"2.0","id":)" + id + R"(,"method":"nope"}])",
         R"([{"error":{"code":-32601,"data":{"detail":"nope"},"message":"Method not found: nope"},"id":)" +
             id + R"(,"jsonrpc":"2.0"}])"},
        {R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"Invalid params: tools/call 缺少工具名 name"},"id":)" +
             id + R"(,"jsonrpc":"2.0"})"},
    };
    std::vector<std::string> expected;
    for (const auto& [request, answer] : exchanges) {
      inner.feed(request);
      expected.push_back(answer);
      // The test waits for each answer before feeding the next request, so the answers are written
      // in request order.
      EXPECT_EQ(inner.waitForSent(expected.size(), 10s), expected);
    }
    inner.endInput();
    server.waitUntilCompleted();
    server.stop();
  }
}

TEST(MCPServer, ClosedOutputEndsTheSession) {
  Handlers handlers;
  FakeTransport inner;
  // EPIPE makes each send fail, as a closed output does.
  inner.sendFailure = EPIPE;
  MCPServer server(identity(), handlers.handlers());
  server.start(inner);
  inner.feed(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  // Input is never ended here: the session finishes because the answer to the ping could not be
  // written.
  server.waitUntilCompleted();  // input never ended: the failed write did it
  server.stop();
  EXPECT_GE(inner.disconnectCount(), 1);
}

TEST(MCPServer, StartFailsWhenTheTransportCannotConnect) {
  Handlers handlers;
  FakeTransport inner;
  // EBADF makes connect fail, so start throws and the server never serves.
  inner.connectFailure = EBADF;
  MCPServer server(identity(), handlers.handlers());
  EXPECT_THROW(server.start(inner), MCPTransportError);
}

}  // namespace
}  // namespace orvane
