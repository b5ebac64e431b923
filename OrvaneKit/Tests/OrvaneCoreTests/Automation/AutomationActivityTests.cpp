/*
 * Tests for AutomationActivity, a value type that keeps a count and a last call for each
 * automation entry. recording returns a new value and leaves the receiver as it was, and the count
 * stays at the int64 maximum once it gets there. fileData writes exact bytes with the keys in
 * alphabetical order and the slash escaped, and fromFileData reads them back under strict rules.
 * The rest checks the case-sensitive text forms of the vocabulary enums, which tool statuses give
 * a usable path, and how AutomationSetupError compares and describes itself.
 */
#include <gtest/gtest.h>

#include <limits>

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationEntriesSnapshot.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Automation/CommandLineToolStatus.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

namespace {

// Builds a call with a fixed default date, so tests can compare calls by value. parseIsoDate is
// dereferenced, so the date given must parse.
AutomationCall call(AutomationEntry entry, std::string operation, bool succeeded,
                    AutomationRoute route = AutomationRoute::viaApp,
                    const char* date = "2026-01-02T03:04:05Z") {
  return AutomationCall{entry, std::move(operation), succeeded, route, *parseIsoDate(date)};
}

// True if the text decodes. Only JsonDecodingError counts as unreadable; any other exception
// escapes and fails the test.
bool readable(const std::string& text) {
  try {
    AutomationActivity::fromFileData(text);
    return true;
  } catch (const JsonDecodingError&) {
    return false;
  }
}

}  // namespace

TEST(AutomationActivity, RecordingCountsThePerEntryCalls) {
  const AutomationActivity empty;
  const auto failed = call(AutomationEntry::commandLine, "status", false);
  const auto once = empty.recording(failed);
  EXPECT_EQ(once.commandLine.count, 1);
  EXPECT_EQ(once.commandLine.lastCall, failed);
  EXPECT_EQ(once.mcp, AutomationEntryActivity{});
  EXPECT_EQ(empty, AutomationActivity{});  // the receiver is unchanged

  const auto second = call(AutomationEntry::mcp, "setLighting", true, AutomationRoute::direct);
  // Two calls in a row on mcp give a count of 2, and lastCall is the later one.
  const auto twice = empty.recording(call(AutomationEntry::mcp, "battery", true)).recording(second);
  EXPECT_EQ(twice.mcp.count, 2);
  EXPECT_EQ(twice.mcp.lastCall, second);
  EXPECT_EQ(twice[AutomationEntry::commandLine], AutomationEntryActivity{});
}

TEST(AutomationActivity, CountStaysAtTheLargestValue) {
  AutomationActivity activity;
  activity.mcp.count = std::numeric_limits<std::int64_t>::max();
  // At the maximum the count does not wrap. The call is still kept as lastCall.
  const auto recorded = activity.recording(call(AutomationEntry::mcp, "status", true));
  EXPECT_EQ(recorded.mcp.count, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(recorded.mcp.lastCall);
}

TEST(AutomationActivity, FileBytes) {
  EXPECT_EQ(AutomationActivity{}.fileData(), R"({"commandLine":{"count":0},"mcp":{"count":0}})");
  // The operation holds a slash and quotes, so the expected bytes show both escapes.
  const auto activity = AutomationActivity{}.recording(
      call(AutomationEntry::mcp, "a/b \"q\"", false, AutomationRoute::direct));
  const std::string expected =
      R"({"commandLine":{"count":0},"mcp":{"count":1,"lastCall":{"date":"2026-01-02T03:04:05Z",)"
      R"("entry":"mcp","operation":"a\/b \"q\"","route":"direct","succeeded":false}}})";
  EXPECT_EQ(activity.fileData(), expected);
  EXPECT_EQ(AutomationActivity::fromFileData(expected), activity);
  // A file written with the slash plain reads the same.
  std::string plain = expected;
  // find returns the position of the backslash in "\/", and erasing one character there leaves a
  // plain "/".
  plain.erase(plain.find("\\/"), 1);
  EXPECT_EQ(AutomationActivity::fromFileData(plain), activity);
}

TEST(AutomationActivity, ReadingRules) {
  const std::string lastCall =
      R"({"date":"2026-01-02T03:04:05Z","entry":"commandLine","operation":"x","route":"viaApp","succeeded":true})";
  // The wrapper puts mcp before commandLine, the opposite of the written order, so reading must
  // not depend on member order.
  auto file = [](const std::string& commandLine) {
    return R"({"mcp":{"count":3},"commandLine":)" + commandLine + "}";
  };
  // null lastCall reads as none; unknown members are ignored.
  auto nullCall =
      AutomationActivity::fromFileData(file(R"({"count":2,"lastCall":null,"extra":[1]})"));
  EXPECT_EQ(nullCall.commandLine, (AutomationEntryActivity{std::nullopt, 2}));
  EXPECT_EQ(nullCall.mcp.count, 3);
  EXPECT_TRUE(readable(file(R"({"count":1,"lastCall":)" + lastCall + "}")));

  // Each text breaks one rule: count missing, a string, fractional, or one past the int64 maximum;
  // the mcp entry missing; a date with fractional seconds; route or entry in the wrong case;
  // operation missing; succeeded as a number; a top-level array; empty text.
  const std::string unreadable[] = {
      file(R"({"lastCall":null})"),
      file(R"({"count":"1"})"),
      file(R"({"count":1.5})"),
      file(R"({"count":9223372036854775808})"),
      R"({"commandLine":{"count":0}})",
      file(
          R"({"count":1,"lastCall":{"date":"2026-01-02T03:04:05.5Z","entry":"mcp","operation":"x","route":"viaApp","succeeded":true}})"),
      file(
          R"({"count":1,"lastCall":{"date":"2026-01-02T03:04:05Z","entry":"mcp","operation":"x","route":"ViaApp","succeeded":true}})"),
      file(
          R"({"count":1,"lastCall":{"date":"2026-01-02T03:04:05Z","entry":"MCP","operation":"x","route":"viaApp","succeeded":true}})"),
      file(
          R"({"count":1,"lastCall":{"date":"2026-01-02T03:04:05Z","entry":"mcp","route":"viaApp","succeeded":true}})"),
      file(
          R"({"count":1,"lastCall":{"date":"2026-01-02T03:04:05Z","entry":"mcp","operation":"x","route":"viaApp","succeeded":1}})"),
      "[]",
      "",
  };
  for (const auto& text : unreadable) EXPECT_FALSE(readable(text)) << text;
}

TEST(AutomationVocabulary, TextForms) {
  EXPECT_EQ(automationEntryFromString("mcp"), AutomationEntry::mcp);
  EXPECT_EQ(automationEntryFromString("commandLine"), AutomationEntry::commandLine);
  // Entry names must match exactly, case included; the empty string matches nothing.
  for (const char* text : {"MCP", "Mcp", "mcP", "commandline", ""}) {
    EXPECT_FALSE(automationEntryFromString(text)) << text;
  }
  EXPECT_EQ(automationRouteFromString("direct"), AutomationRoute::direct);
  EXPECT_FALSE(automationRouteFromString("Direct"));
  EXPECT_EQ(mcpClientFromString("claudeCode"), MCPClient::claudeCode);
  EXPECT_FALSE(mcpClientFromString("claudecode"));
  EXPECT_EQ(toString(MCPClient::claudeDesktop), "claudeDesktop");
}

TEST(CommandLineToolStatus, UsablePath) {
  EXPECT_EQ(CommandLineToolStatus::linkedToBundledTool("/a").usablePath(), "/a");
  EXPECT_EQ(CommandLineToolStatus::standalone("/b").usablePath(), "/b");
  // Only linked and standalone tools give a usable path. A tool found somewhere else gives none,
  // and so does a missing tool.
  EXPECT_FALSE(CommandLineToolStatus::other("/c", "/elsewhere").usablePath());
  EXPECT_FALSE(CommandLineToolStatus::notInstalled().usablePath());
}

TEST(AutomationSetupError, CasesAndDescriptions) {
  EXPECT_EQ(AutomationSetupError::managedByClient(MCPClient::claudeCode),
            AutomationSetupError::managedByClient(MCPClient::claudeCode));
  EXPECT_NE(AutomationSetupError::managedByClient(MCPClient::claudeCode),
            AutomationSetupError::managedByClient(MCPClient::claudeDesktop));
  // The description has the form caseName(path: detail).
  EXPECT_STREQ(AutomationSetupError::unreadableConfiguration("/p", "not JSON").what(),
               "unreadableConfiguration(/p: not JSON)");
  EXPECT_EQ(AutomationSetupError::noCommandLineTool().caseName(), "noCommandLineTool");
}
