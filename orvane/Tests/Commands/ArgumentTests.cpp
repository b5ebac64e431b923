/*
 * Tests how the orvane command line is parsed and turned into control requests. It covers decimal
 * integers, brightness words, help, version and usage errors, the exact request built from each
 * argument list, and how service answers become output and exit status. Each case runs the tool
 * through runTool with fakeRoutes wired to a FakeService, whose recorded requests show what
 * reached the service. Status 2 marks an argument error, 4 a refused or missing answer, and 0
 * success.
 */
#include <gtest/gtest.h>

#include "Commands/ChangingCommands.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "Support/DecimalInteger.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

using testing::fakeRoutes;
using testing::FakeService;
using testing::repeated;
using testing::runTool;

// A service that answers every request with an empty success, so the cases that use it only check
// parsing and the request that was sent.
FakeService succeeding() {
  return FakeService([](const ControlRequest& request, const LocalControl::Send& send) {
    send(ControlResponse::success(request.id, ControlResult{}));
  });
}

// An optional sign, then ASCII digits only, with leading zeros allowed, within the exact int64
// range. INT64_MAX + 1 and INT64_MIN - 1 give nullopt rather than wrapping. Surrounding spaces,
// hex, exponents and the non-ASCII digit are all refused.
TEST(DecimalIntegerTest, Parse) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"+2", 2},
      {"-3", -3},
      {"010", 10},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"0x10", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"٣", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimalInteger(c.text), c.expected) << c.text;
}

// A level is one of five whole words for 0 to 4, or a decimal in that range. "03" gives 3 through
// the decimal path. 5 and -1 are out of range. A longer word or a leading space does not match any
// word.
TEST(BrightnessArgumentTest, Parse) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"灭", 0},
      {"低", 1},
      {"中", 2},
      {"高", 3},
      {"全亮", 4},
      {"3", 3},
      {"+2", 2},
      {"0", 0},
      {"4", 4},
      {"5", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"高亮", std::nullopt},
      {" 高", std::nullopt},
      {"03", 3},
  };
  for (const auto& c : cases) {
    auto parsed = BrightnessArgument::parse(c.text);
    EXPECT_EQ(parsed ? std::optional(parsed->value) : std::nullopt, c.expected) << c.text;
  }
  // allValues lists the five digits first and then the five words, each group in level order.
  EXPECT_EQ(BrightnessArgument::allValues(),
            (std::vector<std::string>{"0", "1", "2", "3", "4", "灭", "低", "中", "高", "全亮"}));
}

// Output and error are matched as substrings, so each case names only the telling part of a long
// help or usage text.
TEST(RootCommandTest, HelpVersionAndArgumentErrors) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int status;
    std::string output;  // contained in standard output
    std::string error;   // contained in standard error
  };
  // The text limits count characters, not bytes: 65 Chinese characters are refused for --effect at
  // a 64-character limit. Preset names have a limit of 256. The three route flags exclude each
  // other in any combination.
  const Case cases[] = {
      {"no arguments prints help", {}, 0, "读取和设置 ORVANE 键盘。", ""},
      {"version", {"--version"}, 0, "控制协议 v1\n", ""},
      {"unknown subcommand", {"reboot"}, 2, "", "Usage: orvane"},
      {"unknown option", {"status", "--frobnicate"}, 2, "", "Usage: orvane status"},
      {"conflicting routes",
       {"status", "--via-app", "--direct"},
       2,
       "",
       "--via-app、--direct、--no-launch 只能选一个\nUsage: orvane status"},
      {"all three routes",
       {"keyboards", "--via-app", "--direct", "--no-launch"},
       2,
       "",
       "只能选一个"},
      {"keyboard option on presets",
       {"presets", "--keyboard", "X"},
       2,
       "",
       "Usage: orvane presets"},
      {"keyboard of 65 characters",
       {"status", "-k", repeated("a", 65)},
       2,
       "",
       "--keyboard 过长（65 个字符，最多 64 个）"},
      {"set without a setting",
       {"set", "--profile", "2"},
       2,
       "",
       "至少指定一项：--effect、--brightness、--speed、--color、--sleep 或 --deep-sleep"},
      {"effect of 65 characters",
       {"set", "--effect", repeated("呼", 65)},
       2,
       "",
       "--effect 过长（65 个字符，最多 64 个）"},
      {"colour of 65 characters",
       {"set", "--color", repeated("#", 65)},
       2,
       "",
       "--color 过长（65 个字符，最多 64 个）"},
      {"preset name of 257 characters",
       {"preset", "apply", repeated("名", 257)},
       2,
       "",
       "预设名称 过长（257 个字符，最多 256 个）"},
      {"brightness 5", {"set", "--brightness", "5"}, 2, "", "--brightness"},
      {"brightness 高亮", {"set", "--brightness", "高亮"}, 2, "", "--brightness"},
      {"speed not an integer", {"set", "--speed", "fast"}, 2, "", "--speed"},
      {"octal-looking profile is not read as octal here", {"profile", "two"}, 2, "", "profile"},
      {"profile missing", {"profile"}, 2, "", "Usage: orvane profile"},
      {"preset missing", {"preset", "apply"}, 2, "", "Usage: orvane preset apply"},
      {"preset group alone shows its help", {"preset"}, 0, "apply", ""},
      {"subcommand help hides --socket", {"status", "--help"}, 0, "--no-launch", ""},
      {"--socket without its value is named",
       {"status", "--socket"},
       2,
       "",
       "--socket: 1 required"},
      {"--keyboard without its value is named", {"status", "-k"}, 2, "", "--keyboard: 1 required"},
  };
  // One service serves every case, so the final check that it got no request covers all argument
  // errors together.
  FakeService service = succeeding();
  for (const auto& c : cases) {
    const auto run = runTool(c.arguments, fakeRoutes(service.control()));
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.error;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_NE(run.error.find(c.error), std::string::npos) << c.name << "\n" << run.error;
    // An argument error writes only to standard error; standard output stays empty.
    if (c.status == 2) {
      EXPECT_EQ(run.output, "") << c.name;
    }
  }
  // No argument error reached the service.
  EXPECT_TRUE(service.requests().empty());
  // Run without a service: --socket is still accepted but does not appear in a subcommand's help.
  EXPECT_EQ(runTool({"status", "--help"}, fakeRoutes()).output.find("--socket"), std::string::npos);
}

TEST(RootCommandTest, RequestsCarryTheArgumentsAsTyped) {
  const std::string sixtyFourChinese = repeated("键", 64);
  // Sixty-four user-perceived characters of two code points each.
  const std::string sixtyFourClusters = repeated("e\xcc\x81", 64);
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    ControlMethod method;
    std::optional<ControlParams> params;
  };
  // Builds a ControlParams through the given filler and wraps it in optional, so each case sets
  // only the fields it expects.
  auto params = [](auto fill) {
    ControlParams value;
    fill(value);
    return std::optional(value);
  };
  // status sends empty params even without a keyboard, while keyboards and presets send none. The
  // exact comparison of params tells the two apart. speed, sleep, deep sleep and profile go out
  // unrange-checked, unlike brightness. An empty --effect still counts as a given setting, and
  // texts are sent untrimmed.
  const Case cases[] = {
      {"status without keyboard", {"status"}, ControlMethod::status, ControlParams{}},
      {"keyboards without params", {"keyboards"}, ControlMethod::keyboards, std::nullopt},
      {"presets without params", {"presets"}, ControlMethod::presets, std::nullopt},
      {"battery with keyboard",
       {"battery", "-k", "046A:01E2@03100000"},
       ControlMethod::battery,
       params([](ControlParams& p) { p.keyboard = "046A:01E2@03100000"; })},
      {"effects with 64 Chinese characters",
       {"effects", "--keyboard", sixtyFourChinese},
       ControlMethod::effects,
       params([&](ControlParams& p) { p.keyboard = sixtyFourChinese; })},
      {"keyboard of 64 clusters",
       {"status", "-k", sixtyFourClusters},
       ControlMethod::status,
       params([&](ControlParams& p) { p.keyboard = sixtyFourClusters; })},
      {"profile as typed",
       {"profile", "4"},
       ControlMethod::activateProfile,
       params([](ControlParams& p) { p.profile = 4; })},
      {"profile zero",
       {"profile", "0", "-k", "K"},
       ControlMethod::activateProfile,
       params([](ControlParams& p) {
         p.profile = 0;
         p.keyboard = "K";
       })},
      {"set named brightness",
       {"set", "--brightness", "全亮"},
       ControlMethod::update,
       params([](ControlParams& p) { p.brightness = 4; })},
      {"set signed brightness",
       {"set", "--brightness", "+2"},
       ControlMethod::update,
       params([](ControlParams& p) { p.brightness = 2; })},
      {"set sends out-of-range values unchanged",
       {"set", "--speed", "9", "--sleep", "10", "--deep-sleep", "1", "-p", "3"},
       ControlMethod::update,
       params([](ControlParams& p) {
         p.speed = 9;
         p.sleepSeconds = 10;
         p.deepSleepMinutes = 1;
         p.profile = 3;
       })},
      {"set empty effect counts as given",
       {"set", "--effect", ""},
       ControlMethod::update,
       params([](ControlParams& p) { p.effect = ""; })},
      {"set texts untrimmed",
       {"set", "--effect", " 呼吸 ", "--color", "Random"},
       ControlMethod::update,
       params([](ControlParams& p) {
         p.effect = " 呼吸 ";
         p.color = "Random";
       })},
      {"preset apply with profile",
       {"preset", "apply", "夜间 模式", "-p", "2"},
       ControlMethod::applyPreset,
       params([](ControlParams& p) {
         p.preset = "夜间 模式";
         p.profile = 2;
       })},
      {"preset apply without profile",
       {"preset", "apply", "X"},
       ControlMethod::applyPreset,
       params([](ControlParams& p) { p.preset = "X"; })},
  };
  // A fresh service per case, so requests() holds only this case's single request, which must
  // carry client "cli" and the protocol version.
  for (const auto& c : cases) {
    FakeService service = succeeding();
    const auto run = runTool(c.arguments, fakeRoutes(service.control()));
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.error;
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].method, c.method) << c.name;
    EXPECT_EQ(requests[0].params, c.params) << c.name;
    EXPECT_EQ(requests[0].client, std::optional<std::string>("cli")) << c.name;
    EXPECT_EQ(requests[0].v, ControlProtocol::version) << c.name;
  }
}

TEST(RootCommandTest, OutcomesAndExitStatuses) {
  // Only the summary is set. The JSON case shows that the other fields are still written, with
  // empty strings and false.
  ControlResult status;
  status.status = ControlStatus{};
  status.status->summary = "QV TAROK 75";
  ControlResult battery;
  battery.message = "电量 95%";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::function<void(const ControlRequest&, const LocalControl::Send&)> answer;
    int status;
    std::string output;
    std::string error;
  };
  // Responders that answer once, echoing the request id, with a fixed result or a fixed failure.
  const auto answering = [](ControlResult result) {
    return [result](const ControlRequest& request, const LocalControl::Send& send) {
      send(ControlResponse::success(request.id, result));
    };
  };
  const auto refusing = [](ControlFailure failure) {
    return [failure](const ControlRequest& request, const LocalControl::Send& send) {
      send(ControlResponse::failure(request.id, failure));
    };
  };
  // A refusal exits with 4. In text mode its message goes to standard error after the error
  // prefix. With --json the failure goes to standard output as an error object and standard error
  // stays empty. A success without a message prints the default completion word. Only the first of
  // two answers is used. ok without a result is treated as a failure.
  const Case cases[] = {
      {"status text", {"status"}, answering(status), 0, "QV TAROK 75\n", ""},
      {"status json",
       {"status", "--json"},
       answering(status),
       0,
       "{\n  \"status\" : {\n    \"connection\" : \"\",\n    \"keyboard\" : {\n      "
       "\"configurable\" : false,\n      \"firmware\" : \"\",\n      \"id\" : \"\",\n      "
       "\"name\" : \"\",\n      \"transport\" : \"\"\n    },\n    \"summary\" : \"QV TAROK 75\"\n  "
       "}\n}\n",
       ""},
      {"battery message", {"battery"}, answering(battery), 0, "电量 95%\n", ""},
      {"battery without message", {"battery"}, answering(ControlResult{}), 0, "完成\n", ""},
      {"set without message", {"set", "--speed", "2"}, answering(ControlResult{}), 0, "完成\n", ""},
      {"refused",
       {"profile", "4"},
       refusing(ControlFailure("invalidArgument", "配置档超出范围")),
       4,
       "",
       "错误：配置档超出范围\n"},
      {"refused json",
       {"profile", "4", "--json"},
       refusing(ControlFailure("invalidArgument", "配置档超出范围")),
       4,
       "{\n  \"error\" : {\n    \"code\" : \"invalidArgument\",\n    \"message\" : "
       "\"配置档超出范围\"\n  }\n}\n",
       ""},
      {"no answer at all",
       {"status"},
       [](const ControlRequest&, const LocalControl::Send&) {},
       4,
       "",
       "错误：没有得到结果\n"},
      {"first answer wins",
       {"battery"},
       [](const ControlRequest& request, const LocalControl::Send& send) {
         ControlResult first;
         first.message = "一";
         ControlResult second;
         second.message = "二";
         send(ControlResponse::success(request.id, first));
         send(ControlResponse::success(request.id, second));
       },
       0,
       "一\n",
       ""},
      {"ok without result",
       {"status"},
       [](const ControlRequest& request, const LocalControl::Send& send) {
         ControlResponse response;
         response.id = request.id;
         response.ok = true;
         send(response);
       },
       4,
       "",
       "错误：ORVANE Ruzezuv 没有返回结果\n"},
  };
  // Both streams are compared whole here, unlike the substring checks of the argument-error test.
  for (const auto& c : cases) {
    FakeService service(c.answer);
    const auto run = runTool(c.arguments, fakeRoutes(service.control()));
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace orvane
