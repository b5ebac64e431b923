/*
 * Exercises handleCallTool and handleListTools, which look up a tool by name, check its arguments,
 * pass ControlParams to a ToolRoute and wrap the answer as an MCP tool result. RecordingRoute
 * stands in for the route: it records the method and params it receives and returns whatever its
 * answer function yields, and its text formatters return fixed words so the tests can tell which
 * one was used. The tests show that an unknown tool raises MCPError, that bad arguments and route
 * failures become results marked isError without or after calling the route, and that
 * CancellationError passes through uncaught.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCP/MCPError.hpp"
#include "MCP/MCPTool.hpp"
#include "MCP/MCPToolHandlers.hpp"
#include "MCP/ToolOutput.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {
namespace {

// A route that records what it was asked and answers as the case says.
struct RecordingRoute {
  // Stays empty when handleCallTool never reaches perform, which the error tests check.
  std::optional<ControlMethod> method;
  std::optional<ControlParams> params;
  // By default answers with an empty ControlResult.
  std::function<ControlResult()> answer = [] { return ControlResult{}; };

  // The lambdas capture this, so the RecordingRoute must outlive every use of the returned
  // ToolRoute; each test keeps it on the stack across the whole call.
  ToolRoute route() {
    ToolRoute route;
    // The stop token is ignored; cancellation is tested by throwing from answer instead.
    route.perform = [this](ControlMethod m, const ControlParams& p, std::stop_token) {
      method = m;
      params = p;
      return answer();
    };
    // Distinct fixed strings let SuccessfulCall see which formatter handleCallTool chose for each
    // tool.
    route.keyboardsText = [](const ControlResult&) { return std::string("KEYBOARDS"); };
    route.statusText = [](const ControlResult&) { return std::string("STATUS"); };
    route.effectsText = [](const ControlResult&) { return std::string("EFFECTS"); };
    route.presetsText = [](const ControlResult&) { return std::string("PRESETS"); };
    return route;
  }
};

// Builds tools/call params; the arguments key is left out when arguments is null, which is how the
// missing-argument cases are made.
Json call(std::string name, Json arguments = nullptr) {
  Json params = {{"name", std::move(name)}};
  if (!arguments.is_null()) params["arguments"] = std::move(arguments);
  return params;
}

ControlResult withMessage(std::optional<std::string> message) {
  ControlResult result;
  result.message = std::move(message);
  return result;
}

struct DisplayCase {
  std::string tool;
  std::optional<std::string> message;
  std::string text;
};

class SuccessfulCall : public ::testing::TestWithParam<DisplayCase> {};

// A successful result holds two text items, the display text and then the result as compact JSON,
// plus the same JSON parsed as structuredContent.
TEST_P(SuccessfulCall, ShowsTheToolsTextAndTheResultAsJson) {
  const DisplayCase& c = GetParam();
  RecordingRoute route;
  route.answer = [&] { return withMessage(c.message); };
  // Tools with a required or at-least-one parameter get minimal valid arguments so the call
  // reaches the route.
  Json arguments = Json::object();
  if (c.tool == "switch_profile") arguments = {{"profile", 1}};
  if (c.tool == "set_lighting") arguments = {{"speed", 2}};
  if (c.tool == "set_sleep_timers") arguments = {{"sleep_seconds", 60}};
  if (c.tool == "apply_preset") arguments = {{"preset", "a/b"}};
  const Json result = handleCallTool(call(c.tool, arguments), route.route(), {});
  // The expected JSON is built by hand, so case messages must need no escaping; "a/b" also checks
  // that slashes stay unescaped.
  const std::string json = c.message ? "{\"message\":\"" + *c.message + "\"}" : "{}";
  EXPECT_EQ(result, (Json{{"content", Json::array({Json{{"type", "text"}, {"text", c.text}},
                                                   Json{{"type", "text"}, {"text", json}}})},
                          {"structuredContent", parseJson(json)}}));
  EXPECT_FALSE(result.contains("isError"));
  ASSERT_TRUE(route.method);
  EXPECT_EQ(*route.method, MCPTool::named(c.tool)->method());
}

// The four list and status tools show their formatter's text whatever the message; the others show
// the message, or the fixed completion text when it is absent.
INSTANTIATE_TEST_SUITE_P(Tools, SuccessfulCall,
                         ::testing::Values(DisplayCase{"list_keyboards", "m", "KEYBOARDS"},
                                           DisplayCase{"get_status", "m", "STATUS"},
                                           DisplayCase{"list_lighting_effects", "m", "EFFECTS"},
                                           DisplayCase{"list_presets", "m", "PRESETS"},
                                           DisplayCase{"get_battery", "电量 80%", "电量 80%"},
                                           DisplayCase{"switch_profile", "已切换", "已切换"},
                                           DisplayCase{"set_lighting", std::nullopt, "完成"},
                                           DisplayCase{"set_sleep_timers", std::nullopt, "完成"},
                                           DisplayCase{"apply_preset", "a/b", "a/b"}));

// -32602 is the JSON-RPC invalid-params code; the empty name is treated like any other unknown
// one.
TEST(ToolCall, UnknownToolIsAJsonRpcError) {
  RecordingRoute route;
  for (const std::string name : {"list_keyboard", ""}) {
    try {
      handleCallTool(call(name), route.route(), {});
      FAIL() << "expected an error for " << name;
    } catch (const MCPError& error) {
      EXPECT_EQ(error.code, -32602);
      EXPECT_EQ(error.detail, "未知工具 " + name);
    }
  }
  // Neither lookup failure reaches the route.
  EXPECT_FALSE(route.method);
}

// Missing arguments come back as a tool result with code invalidArgument and isError true, not as
// a JSON-RPC error.
TEST(ToolCall, BadArgumentsAreAnErrorResultAndNothingIsSent) {
  RecordingRoute route;
  const Json result = handleCallTool(call("switch_profile"), route.route(), {});
  EXPECT_EQ(result, parseJson(R"({
    "content":[{"type":"text","text":"缺少参数 profile"},
               {"type":"text","text":"{\"error\":{\"code\":\"invalidArgument\",\"message\":\"缺少参数 profile\"}}"}],
    "structuredContent":{"error":{"code":"invalidArgument","message":"缺少参数 profile"}},
    "isError":true})"));
  EXPECT_FALSE(route.method);
}

// Arguments that are not an object are a protocol error thrown as MCPError, unlike the argument
// checks above.
TEST(ToolCall, ArgumentsThatAreNoObjectAreInvalidParams) {
  RecordingRoute route;
  EXPECT_THROW(handleCallTool(call("get_status", Json::array()), route.route(), {}), MCPError);
}

// The text "2" for profile arrives as the integer 2, and fields not given stay unset.
TEST(ToolCall, ParametersReachTheRoute) {
  RecordingRoute route;
  handleCallTool(call("set_lighting", {{"effect", "Wave"}, {"profile", "2"}, {"keyboard", "k"}}),
                 route.route(), {});
  ControlParams expected;
  expected.effect = "Wave";
  expected.profile = 2;
  expected.keyboard = "k";
  EXPECT_EQ(route.params, expected);
  EXPECT_EQ(route.method, ControlMethod::update);
}

struct FailureCase {
  const char* name;
  ToolRouteError error;
  std::string text;
  std::string json;
};

class FailedCall : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedCall, IsAnErrorResultWithTheRoutesFailure) {
  const FailureCase& c = GetParam();
  RecordingRoute route;
  // Throws a copy of the case's error from inside perform.
  route.answer = [&]() -> ControlResult { throw c.error; };
  const Json result = handleCallTool(call("get_status"), route.route(), {});
  EXPECT_EQ(result["content"][0]["text"], c.text);
  EXPECT_EQ(result["content"][1]["text"], c.json);
  EXPECT_EQ(result["structuredContent"], parseJson(c.json));
  EXPECT_EQ(result["isError"], true);
}

// configurable is left at its default, which the expected JSON shows as false.
ControlKeyboard keyboard(std::string id, std::string name) {
  ControlKeyboard value;
  value.id = std::move(id);
  value.name = std::move(name);
  value.transport = "USB";
  value.firmware = "1.0";
  return value;
}

// failed maps to code clientError; rejected keeps the failure's own code and candidates, and its
// text appends one indented line of id and name per candidate. Keys in the JSON are sorted.
INSTANTIATE_TEST_SUITE_P(
    Routes, FailedCall,
    ::testing::Values(
        FailureCase{"AppUnavailable", ToolRouteError::appUnavailable("ORVANE Ruzezuv 没有运行"),
                    "ORVANE Ruzezuv 没有运行",
                    R"({"error":{"code":"appUnavailable","message":"ORVANE Ruzezuv 没有运行"}})"},
        FailureCase{
            "Failed", ToolRouteError::failed("模拟模式下不启动 ORVANE Ruzezuv"),
            "模拟模式下不启动 ORVANE Ruzezuv",
            R"({"error":{"code":"clientError","message":"模拟模式下不启动 ORVANE Ruzezuv"}})"},
        FailureCase{
            "SocketPathKeepsSlashes",
            ToolRouteError::appUnavailable("ORVANE Ruzezuv 没有运行（socket：/tmp/x.sock）"),
            "ORVANE Ruzezuv 没有运行（socket：/tmp/x.sock）",
            R"({"error":{"code":"appUnavailable","message":"ORVANE Ruzezuv 没有运行（socket：/tmp/x.sock）"}})"},
        FailureCase{
            "RejectedWithCandidates",
            ToolRouteError::rejected(ControlFailure("ambiguousKeyboard", "连接了多把键盘",
                                                    std::vector<ControlKeyboard>{
                                                        keyboard("A", "甲"), keyboard("B", "乙")})),
            "连接了多把键盘\n  A  甲\n  B  乙",
            R"({"error":{"candidates":[{"configurable":false,"firmware":"1.0","id":"A","name":"甲","transport":"USB"},{"configurable":false,"firmware":"1.0","id":"B","name":"乙","transport":"USB"}],"code":"ambiguousKeyboard","message":"连接了多把键盘"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// handleCallTool does not turn cancellation into an error result; it rethrows it.
TEST(ToolCall, CancellationPassesThrough) {
  RecordingRoute route;
  route.answer = []() -> ControlResult { throw CancellationError{}; };
  EXPECT_THROW(handleCallTool(call("get_status"), route.route(), {}), CancellationError);
}

// All nine tools come in one page, so no nextCursor is sent.
TEST(ToolList, NineToolsInCatalogueOrder) {
  const Json list = handleListTools();
  ASSERT_EQ(list["tools"].size(), 9u);
  EXPECT_EQ(list["tools"][0]["name"], "list_keyboards");
  EXPECT_EQ(list["tools"][8]["name"], "apply_preset");
  EXPECT_FALSE(list.contains("nextCursor"));
  for (const Json& tool : list["tools"]) {
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
    EXPECT_EQ(tool["annotations"]["title"], tool["title"]);
  }
}

// The JSON text is one line with sorted keys, the newline escaped as \n and the slash left plain.
TEST(ToolOutputJson, IsOneLineWithSortedKeysAndPlainSlashes) {
  ControlResult result;
  result.message = "a/b\nc";
  result.battery = ControlBattery{80, true};
  const Json built = ToolOutput::build("t", result, false);
  const std::string text = built["content"][1]["text"];
  EXPECT_EQ(text, R"({"battery":{"charging":true,"percent":80},"message":"a/b\nc"})");
}

}  // namespace
}  // namespace orvane
