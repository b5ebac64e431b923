/*
 * Runs the whole stack over two pipes: the real stdio transport, a 25-second DrainingTransport,
 * and makeToolHandlers over a ToolRoute whose perform always returns one fixed message. All
 * requests are written at once and the write end is closed, so end of input arrives while answers
 * may still be pending. After stop, the server's write end is closed too, so reading the output
 * reaches end of file. The output is then split on line feeds and checked by id.
 */
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "MCP/DrainingTransport.hpp"
#include "MCP/MCPServer.hpp"
#include "MCP/MCPStdioTransport.hpp"
#include "MCP/MCPToolHandlers.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The whole stack over pipes, as `orvane mcp` runs it over its standard
// streams: the client writes its requests and closes its end; the server
// answers every one and then ends.
TEST(MCPStdioSession, AnswersEveryRequestBeforeItEndsAtTheEndOfInput) {
  int toServer[2];
  int fromServer[2];
  // O_CLOEXEC keeps the pipe ends out of any child process.
  ASSERT_EQ(::pipe2(toServer, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(fromServer, O_CLOEXEC), 0);

  ToolRoute route;
  // The route ignores the method and the params. Its message must come back as content[0].text in
  // the answer to call 3.
  route.perform = [](ControlMethod, const ControlParams&, std::stop_token) {
    std::this_thread::yield();
    ControlResult result;
    result.message = "已切换到配置 2";
    return result;
  };
  {
    MCPStdioTransport stdio(toServer[0], fromServer[1]);
    DrainingTransport draining(stdio, stdio.logger(), 25s);
    MCPServer server({"orvane-ruzezuv", "ORVANE Ruzezuv", "dev", "i"}, makeToolHandlers(route));
    server.start(draining);

    const std::string requests =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"switch_profile","arguments":{"profile":2}}})"
        "\n";
    // The whole request batch has to be written successfully before the end is closed, or the
    // server would see a partial last line.
    ASSERT_EQ(writeAll(toServer[1], requests), 0);
    ::close(toServer[1]);
    server.waitUntilCompleted();
    server.stop();
  }
  ::close(fromServer[1]);
  std::string output;
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(fromServer[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
  ::close(fromServer[0]);
  ::close(toServer[0]);

  std::vector<Json> answers;
  std::size_t start = 0;
  // After the loop, start sits just past the last line feed. Any bytes left after it would form a
  // final answer with no line feed.
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    answers.push_back(parseJson(std::string_view(output).substr(start, end - start)));
  }
  EXPECT_EQ(start, output.size()) << "every answer ends with a line feed";
  ASSERT_EQ(answers.size(), 3u);
  std::map<int, Json> byId;
  // Answers are keyed by id, so the checks do not depend on the order in which they were written.
  for (const Json& answer : answers) byId[answer["id"].get<int>()] = answer;
  EXPECT_EQ(byId[1]["result"]["serverInfo"]["name"], "orvane-ruzezuv");
  // tools/list from makeToolHandlers is expected to list 9 tools.
  EXPECT_EQ(byId[2]["result"]["tools"].size(), 9u);
  EXPECT_EQ(byId[3]["result"]["content"][0]["text"], "已切换到配置 2");
}

}  // namespace
}  // namespace orvane
