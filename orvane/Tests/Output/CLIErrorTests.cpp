/*
 * Checks how CLIError is built from control client failures and how printError writes it.
 * fromClientError gives each ControlClientError a message and exit code; printError writes plain
 * text to the error stream, or pretty or compact JSON to the output stream. Further tests show
 * outside text flattened onto one line before printing while message() keeps the raw candidate
 * lines, and that encodeResultJSON sorts keys.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "Output/CLIError.hpp"
#include "Output/CommandOutput.hpp"
#include "Output/ResultText.hpp"

namespace orvane {
namespace {

// Only unavailable and disconnected exit with 3; the other cases here give 1, and system appends
// strerror of the given errno.
TEST(CLIErrorTest, FromClientError) {
  struct Case {
    ControlClientError error;
    std::string message;
    int exitCode;
  };
  const Case cases[] = {
      {ControlClientError::pathTooLong("/long"), "socket 路径过长：/long", 1},
      {ControlClientError::notASocket("/x"),
       "/x 不是 socket，而是被别的文件占用；删除或换一个路径后重启 ORVANE Ruzezuv", 1},
      {ControlClientError::system("connect", EACCES),
       std::string("connect 失败：") + std::strerror(EACCES), 1},
      {ControlClientError::unavailable(), "ORVANE Ruzezuv 没有运行", 3},
      {ControlClientError::timeout(), "等待 ORVANE Ruzezuv 响应超时", 1},
      {ControlClientError::disconnected(), "ORVANE Ruzezuv 关闭了连接（可能已退出）", 3},
      {ControlClientError::malformedResponse(),
       "ORVANE Ruzezuv 的响应格式不对（App 与命令行版本可能不一致）", 1},
  };
  for (const auto& c : cases) {
    const CLIError error = CLIError::fromClientError(c.error);
    EXPECT_EQ(error.message(), c.message) << c.error.caseName();
    EXPECT_EQ(error.exitCode(), c.exitCode) << c.error.caseName();
  }
}

TEST(CLIErrorTest, OutputAndPrinting) {
  ControlFailure ambiguous(
      "ambiguousKeyboard", "连接了多把键盘",
      std::vector<ControlKeyboard>{
          {"046A:01E2@03100000", "A", std::nullopt, "USB", "0.1.1.7", true},
          {"046A:01E2@03200000", "B\x1b]0;x\x07", std::nullopt, "USB", "0.1.1.7", true}});
  struct Case {
    std::string name;
    CLIError error;
    int exitCode;
    std::string text;  // on the error stream
    std::string json;  // pretty, on the output stream
    std::string compact;
  };
  // Rejected failures exit with 4; an empty json field skips the pretty-JSON check for that case.
  const Case cases[] = {
      {"unavailable", CLIError::appUnavailable("ORVANE Ruzezuv 没有运行"), 3,
       "错误：ORVANE Ruzezuv 没有运行\n",
       "{\n  \"error\" : {\n    \"code\" : \"appUnavailable\",\n    \"message\" : \"ORVANE "
       "Ruzezuv 没有运行\"\n  }\n}\n",
       "{\"error\":{\"code\":\"appUnavailable\",\"message\":\"ORVANE Ruzezuv 没有运行\"}}\n"},
      {"failed", CLIError::failed("a/b"), 1, "错误：a/b\n",
       "{\n  \"error\" : {\n    \"code\" : \"clientError\",\n    \"message\" : \"a/b\"\n  }\n}\n",
       "{\"error\":{\"code\":\"clientError\",\"message\":\"a/b\"}}\n"},
      {"rejected with candidates", CLIError::rejected(ambiguous), 4,
       "错误：连接了多把键盘\n  046A:01E2@03100000  A\n  046A:01E2@03200000  B]0;x\n", "",
       "{\"error\":{\"candidates\":[{\"configurable\":true,\"firmware\":\"0.1.1.7\",\"id\":"
       "\"046A:01E2@03100000\",\"name\":\"A\",\"transport\":\"USB\"},{\"configurable\":true,"
       "\"firmware\":\"0.1.1.7\",\"id\":\"046A:01E2@03200000\",\"name\":\"B\\u001b]0;x\\u0007\","
       "\"transport\":\"USB\"}],\"code\":\"ambiguousKeyboard\",\"message\":\"连接了多把键盘\"}}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.exitCode(), c.exitCode) << c.name;
    std::ostringstream output, error;
    // With both flags false, printing is text only: nothing goes to the output stream.
    printError(c.error, false, false, output, error);
    EXPECT_EQ(output.str(), "") << c.name;
    EXPECT_EQ(error.str(), c.text) << c.name;
    if (!c.json.empty()) {
      std::ostringstream jsonOutput, jsonError;
      // Pretty JSON uses two-space indents and " : " between key and value, and nothing goes to
      // the error stream.
      printError(c.error, true, false, jsonOutput, jsonError);
      EXPECT_EQ(jsonOutput.str(), c.json) << c.name;
      EXPECT_EQ(jsonError.str(), "") << c.name;
    }
    std::ostringstream compactOutput, compactError;
    printError(c.error, true, true, compactOutput, compactError);
    EXPECT_EQ(compactOutput.str(), c.compact) << c.name;
  }
}

TEST(CLIErrorTest, OutsideTextCannotForgeALine) {
  // A preset, keyboard or file name travels inside the other program's
  // message; whatever it holds, the message stays on its own line.
  const std::string forged = "已把预设「夜间\n错误：\u2028键盘已损坏\u202E」载入配置 1";
  const std::string shown = "已把预设「夜间错误：键盘已损坏」载入配置 1";
  std::ostringstream output, error;
  printError(CLIError::rejected(ControlFailure("presetNotFound", forged)), false, false, output,
             error);
  EXPECT_EQ(error.str(), "错误：" + shown + "\n");

  ControlResult result;
  result.message = forged;
  // ResultText::message applies the same cleaning to a successful result's message.
  EXPECT_EQ(ResultText::message(result), shown);

  ControlFailure ambiguous("ambiguousKeyboard", "多把\n  0  伪造",
                           std::vector<ControlKeyboard>{{"1", "A\nB", {}, "", "", true}});
  std::ostringstream ambiguousOutput, ambiguousError;
  printError(CLIError::rejected(ambiguous), false, false, ambiguousOutput, ambiguousError);
  // Both the message and the candidate name are flattened; only the candidate lines that
  // printError adds itself start new lines.
  EXPECT_EQ(ambiguousError.str(), "错误：多把  0  伪造\n  1  AB\n");
}

TEST(CLIErrorTest, RawMessageKeepsCandidateLines) {
  ControlFailure failure(
      "ambiguousKeyboard", "多把",
      std::vector<ControlKeyboard>{{"1", "A", {}, "", "", true}, {"2", "B", {}, "", "", false}});
  // message() keeps the candidate lines unflattened, and output() returns the failure unchanged.
  EXPECT_EQ(CLIError::rejected(failure).message(), "多把\n  1  A\n  2  B");
  EXPECT_EQ(CLIError::rejected(failure).output(), failure);
}

TEST(CommandOutputTest, ResultJSONIsPrettySortedWithPlainSlashes) {
  ControlResult result;
  result.message = "a/b";
  result.battery = ControlBattery{80, std::nullopt};
  // A battery without charging omits that key; an empty result encodes as "{}" with no newline.
  EXPECT_EQ(encodeResultJSON(result, JsonStyle::pretty),
            "{\n  \"battery\" : {\n    \"percent\" : 80\n  },\n  \"message\" : \"a/b\"\n}");
  EXPECT_EQ(encodeResultJSON(ControlResult{}, JsonStyle::pretty), "{}");
}

}  // namespace
}  // namespace orvane
