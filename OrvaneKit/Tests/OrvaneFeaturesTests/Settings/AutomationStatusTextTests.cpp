/*
 * Checks the text builders of the automation and updates settings pages against exact strings. It
 * covers the recent-activity line and its date, the control-endpoint, command-line tool and MCP
 * client registration lines, the shell command and JSON snippet for adding the MCP server, and the
 * gdbus example call. It also covers the update status line, which controls are enabled, and the
 * footnote. Dates are built in local time with local(), so the expected texts hold in any time
 * zone. Each test builds its own snapshot and shares no state with the others.
 */
#include "OrvaneFeatures/Settings/AutomationStatusText.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "OrvaneFeatures/Settings/UpdatesPresentation.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"

namespace orvane::testing::automationstatus {
namespace {

namespace Text = AutomationStatusText;
using Date = std::chrono::system_clock::time_point;

// A moment of the user's own calendar, so that the texts do not depend on
// the machine's time zone.
Date local(int year, int month, int day, int hour, int minute) {
  // Value-initialised so that the fields not set here, such as seconds, are zero.
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so local(2026, 12, 13, 9, 5) stores tm_year
  // 126 and tm_mon 11.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A value of -1 makes mktime decide whether daylight saving applies on that date, instead of the
  // test forcing one.
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// Gives only the one entry a last call and a count; the other entry keeps its defaults.
AutomationEntriesSnapshot withCall(AutomationEntry entry, AutomationCall call, int count) {
  AutomationEntriesSnapshot snapshot;
  snapshot.activity[entry].lastCall = std::move(call);
  snapshot.activity[entry].count = count;
  return snapshot;
}

TEST(AutomationStatusText, ActivityLines) {
  const Date now = local(2026, 12, 13, 18, 30);
  const AutomationCall failedDirect{AutomationEntry::commandLine, "status", false,
                                    AutomationRoute::direct, local(2026, 12, 13, 9, 5)};
  AutomationEntriesSnapshot snapshot = withCall(AutomationEntry::commandLine, failedDirect, 12);
  // The line joins the date, the command, the route, the result and the total count, with the date
  // shown as today because it falls on the same day as now.
  EXPECT_EQ(Text::activitySummary(snapshot, AutomationEntry::commandLine, now),
            "最近：今天 09:05 · status · 命令行直连 · 失败（共 12 次）");
  // The other entry has its own activity, and none yet, whatever its count.
  snapshot.activity.mcp.count = 3;
  EXPECT_EQ(Text::activitySummary(snapshot, AutomationEntry::mcp, now), "还没有调用");

  const AutomationCall viaApp{AutomationEntry::mcp, "set", true, AutomationRoute::viaApp,
                              local(2026, 12, 12, 23, 59)};
  // A call from the previous day is shown with month and day instead of today, and a four-digit
  // count is printed without separators.
  EXPECT_EQ(Text::activitySummary(withCall(AutomationEntry::mcp, viaApp, 1234),
                                  AutomationEntry::mcp, now),
            "最近：12月12日 23:59 · set · 经由 App · 成功（共 1234 次）");
  const AutomationCall mcpDirect{AutomationEntry::mcp, "battery", true, AutomationRoute::direct,
                                 now};
  // A direct call made through the MCP entry gets the same direct-route text as the command line,
  // and a call at exactly now counts as today.
  EXPECT_EQ(Text::activitySummary(withCall(AutomationEntry::mcp, mcpDirect, 1),
                                  AutomationEntry::mcp, now),
            "最近：今天 18:30 · battery · 命令行直连 · 成功（共 1 次）");
}

// Each date is compared with a now of 2 January, 08:00 local time, and the cases cover both ends
// of that day and the day before.
TEST(AutomationStatusText, DatesOfTodayAndOtherDays) {
  const Date now = local(2026, 1, 2, 8, 0);
  struct Case {
    Date date;
    const char* text;
  };
  const Case cases[] = {
      {local(2026, 1, 2, 0, 0), "今天 00:00"},
      {local(2026, 1, 2, 23, 59), "今天 23:59"},
      {local(2026, 1, 1, 23, 59), "1月1日 23:59"},
      // The same day of last year is not today, and shows no year.
      {local(2025, 1, 2, 8, 0), "1月2日 08:00"},
      {local(2025, 12, 13, 9, 5), "12月13日 09:05"},
  };
  // Dates from another year still show only month and day, with a zero-padded time.
  for (const auto& c : cases) EXPECT_EQ(Text::activityDateText(c.date, now), c.text);
}

TEST(AutomationStatusText, EndpointToolAndRegistrationLines) {
  AutomationEntriesSnapshot snapshot;
  const std::pair<ControlEndpointStatus, const char*> endpoints[] = {
      {ControlEndpointStatus::listening("/run/o.sock"), "正在监听 /run/o.sock"},
      {ControlEndpointStatus::servedByAnotherInstance("/run/o.sock"),
       "另一个 ORVANE Ruzezuv 实例正在服务 /run/o.sock"},
      {ControlEndpointStatus::unavailable("/run/o.sock", "地址已被占用"),
       "无法监听 /run/o.sock：地址已被占用"},
      {ControlEndpointStatus::off(), "没有开启控制 socket（模拟模式下没有指定）"},
  };
  for (const auto& [endpoint, text] : endpoints) {
    snapshot.endpoint = endpoint;
    // Each endpoint state, from listening to off, maps to its own line, and the socket path is put
    // into the text unchanged.
    EXPECT_EQ(Text::endpointSummary(snapshot), text);
  }

  const std::pair<CommandLineToolStatus, const char*> tools[] = {
      {CommandLineToolStatus::linkedToBundledTool("/home/a/.local/bin/orvane"),
       "已安装：/home/a/.local/bin/orvane（链接到本 App 自带的 orvane）"},
      {CommandLineToolStatus::standalone("/usr/local/bin/orvane"),
       "已独立安装：/usr/local/bin/orvane"},
      {CommandLineToolStatus::other("/usr/local/bin/orvane", "/opt/x/orvane"),
       "/usr/local/bin/orvane 指向 /opt/x/orvane"},
      {CommandLineToolStatus::notInstalled(), "未安装。安装后可以在终端里直接运行 orvane"},
  };
  for (const auto& [tool, text] : tools) {
    snapshot.commandLineTool = tool;
    EXPECT_EQ(Text::commandLineToolSummary(snapshot), text);
  }

  // An empty registrations map gives the same not-added text as an explicit notRegistered entry.
  EXPECT_EQ(Text::registrationSummary(snapshot, MCPClient::claudeDesktop), "未添加");
  const std::tuple<MCPClient, MCPClientRegistration, const char*> registrations[] = {
      {MCPClient::claudeDesktop, MCPClientRegistration::notRegistered(), "未添加"},
      {MCPClient::claudeDesktop, MCPClientRegistration::registered("/usr/local/bin/orvane"),
       "已添加（/usr/local/bin/orvane）"},
      {MCPClient::claudeDesktop, MCPClientRegistration::unreadable("不是 JSON"),
       "配置无法读取：不是 JSON"},
      {MCPClient::claudeDesktop, MCPClientRegistration::clientNotInstalled(),
       "没有找到 Claude Desktop"},
      {MCPClient::claudeCode, MCPClientRegistration::clientNotInstalled(), "没有找到 Claude Code"},
  };
  for (const auto& [client, registration, text] : registrations) {
    // Each case replaces the whole map with one entry, so no earlier case's registration leaks
    // into the summary.
    snapshot.registrations = {{client, registration}};
    EXPECT_EQ(Text::registrationSummary(snapshot, client), text);
  }
}

// The command path is always wrapped in single quotes, and each embedded single quote becomes '\''
// so that quotes, $( ), backticks and spaces stay literal. An argument is quoted only when it
// holds a space, and no arguments leave nothing after the path.
TEST(AutomationStatusText, TheClaudeCodeCommandQuotesThePathForTheShell) {
  struct Case {
    std::string command;
    std::vector<std::string> arguments;
    std::string text;
  };
  const std::string prefix = "claude mcp add --scope user orvane -- ";
  const Case cases[] = {
      {"/usr/local/bin/orvane", {"mcp"}, prefix + "'/usr/local/bin/orvane' mcp"},
      {"/home/a/My Apps/orvane", {"mcp"}, prefix + "'/home/a/My Apps/orvane' mcp"},
      // Nothing in the path can end the word or run something.
      {"/home/a/x\"y/$(rm -rf ~)/`id`/it's/orvane",
       {"mcp"},
       prefix + "'/home/a/x\"y/$(rm -rf ~)/`id`/it'\\''s/orvane' mcp"},
      {"/opt/orvane", {}, prefix + "'/opt/orvane'"},
      {"/opt/orvane", {"mcp", "--flag=a b"}, prefix + "'/opt/orvane' mcp '--flag=a b'"},
  };
  for (const auto& c : cases) {
    AutomationEntriesSnapshot snapshot;
    snapshot.launch = MCPServerLaunch{c.command, c.arguments};
    EXPECT_EQ(Text::claudeCodeCommand(snapshot), c.text) << c.command;
  }
  // A snapshot without a launch gives no command at all, not an empty one.
  EXPECT_FALSE(Text::claudeCodeCommand(AutomationEntriesSnapshot{}));
}

// The snippet is indented by two spaces with " : " between each key and its value, keys sorted so
// that args comes before command, and forward slashes left unescaped.
TEST(AutomationStatusText, TheClaudeDesktopSnippetIsPrettySortedAndKeepsSlashes) {
  AutomationEntriesSnapshot snapshot;
  EXPECT_FALSE(Text::claudeDesktopSnippet(snapshot));
  snapshot.launch = MCPServerLaunch{"/usr/local/bin/orvane", {"mcp"}};
  EXPECT_EQ(Text::claudeDesktopSnippet(snapshot),
            "{\n"
            "  \"mcpServers\" : {\n"
            "    \"orvane\" : {\n"
            "      \"args\" : [\n"
            "        \"mcp\"\n"
            "      ],\n"
            "      \"command\" : \"/usr/local/bin/orvane\"\n"
            "    }\n"
            "  }\n"
            "}");
  snapshot.launch = MCPServerLaunch{"/a \"b\"/orvane", {}};
  // No arguments print as an empty array, and double quotes inside the path are escaped with a
  // backslash.
  EXPECT_NE(Text::claudeDesktopSnippet(snapshot)->find("\"args\" : []"), std::string::npos);
  EXPECT_NE(Text::claudeDesktopSnippet(snapshot)->find("\"/a \\\"b\\\"/orvane\""),
            std::string::npos);
}

// The call names the session bus, destination, object path and method, and passes an empty string
// argument.
TEST(AutomationStatusText, TheShortcutsExampleCallsTheStatusActionOnTheSessionBus) {
  EXPECT_EQ(Text::shortcutsExampleCall(),
            "gdbus call --session --dest com.orvane.OrvaneRuzezuv --object-path "
            "/com/orvane/OrvaneRuzezuv/Shortcuts --method "
            "com.orvane.OrvaneRuzezuv.Shortcuts.GetKeyboardStatus ''");
}

// The expected values show that, without an updater, the status line is fixed and both automatic
// switches are disabled, while canCheckNow follows its own flag. In the case named downloads on,
// checks off, the download switch is disabled even though downloads are on.
TEST(UpdatesPresentation, StatusLineAndEnablingFollowTheSnapshot) {
  struct Case {
    const char* name;
    AppUpdateSnapshot snapshot;
    const char* status;
    bool checkNow, autoCheck, autoDownload;
  };
  const Date checked = local(2026, 1, 2, 9, 5);
  const Case cases[] = {
      {"before the first snapshot", AppUpdateSnapshot::unavailable(), "此版本未启用应用内更新",
       false, false, false},
      {"no updater, a last check",
       {false, true, true, false, checked, "1"},
       "此版本未启用应用内更新",
       false,
       false,
       false},
      {"no updater, can check",
       {false, false, false, true, {}, "1"},
       "此版本未启用应用内更新",
       true,
       false,
       false},
      {"updater, cannot check now",
       {true, true, false, false, {}, "1"},
       "尚未检查更新",
       false,
       true,
       true},
      {"downloads on, checks off",
       {true, false, true, true, checked, "1"},
       "上次检查：2026年1月2日 09:05",
       true,
       true,
       false},
  };
  for (const auto& c : cases) {
    const auto presentation = UpdatesPresentation::make(c.snapshot);
    EXPECT_EQ(presentation.statusLine, c.status) << c.name;
    EXPECT_EQ(presentation.canCheckNow, c.checkNow) << c.name;
    EXPECT_EQ(presentation.isAutoCheckEnabled, c.autoCheck) << c.name;
    EXPECT_EQ(presentation.isAutoDownloadEnabled, c.autoDownload) << c.name;
    // automaticallyDownloads is passed through from the snapshot unchanged in every case.
    EXPECT_EQ(presentation.automaticallyDownloads, c.snapshot.automaticallyDownloads) << c.name;
  }
  // versionLine joins the product name and the snapshot's version with a space, and an unavailable
  // snapshot supplies a dash as its version.
  EXPECT_EQ(UpdatesPresentation::make(AppUpdateSnapshot::unavailable()).versionLine,
            "ORVANE Ruzezuv —");
  AppUpdateSnapshot empty;
  EXPECT_EQ(UpdatesPresentation::make(empty).versionLine, "ORVANE Ruzezuv ");
}

// Without an updater the footnote points to the system package manager, and an http changelog is
// not offered.
TEST(UpdatesPresentation, TheFootnoteNamesTheSourceAndOnlyAnHttpsChangelog) {
  AppUpdateSnapshot snapshot = AppUpdateSnapshot::unavailable();
  snapshot.updateSource = "updates.example.org/o";
  snapshot.releaseNotes = "http://updates.example.org/o/changes";
  auto presentation = UpdatesPresentation::make(snapshot);
  EXPECT_EQ(presentation.footnote, "此版本通过系统的软件包管理器更新。");
  EXPECT_FALSE(presentation.releaseNotes);
  snapshot.isAvailable = true;
  snapshot.releaseNotes = "https://updates.example.org/o/changes";
  presentation = UpdatesPresentation::make(snapshot);
  // With the updater, the footnote names the update source and the signature check, and an https
  // changelog link is kept as given.
  EXPECT_EQ(presentation.footnote, "更新来自 updates.example.org/o，使用 EdDSA 签名校验。");
  EXPECT_EQ(presentation.releaseNotes, "https://updates.example.org/o/changes");
  EXPECT_EQ(presentation.footnote.find("Apple"), std::string::npos);
  snapshot.updateSource.reset();
  // Without a source, only the signature sentence remains.
  EXPECT_EQ(UpdatesPresentation::make(snapshot).footnote, "更新包使用 EdDSA 签名校验。");
}

}  // namespace
}  // namespace orvane::testing::automationstatus
