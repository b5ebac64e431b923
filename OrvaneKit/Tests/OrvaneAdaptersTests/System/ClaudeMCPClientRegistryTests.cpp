/*
 * Tests the registry that writes an MCP server launch into a desktop client's JSON configuration
 * and reports, per client, whether that launch is registered. Each test builds a fresh Home inside
 * a temporary directory, arranges files there, then calls status or registerServer. It then checks
 * the resulting bytes, file modes, backup file or thrown AutomationSetupError. The registry takes
 * the desktop file path, the .claude.json path and a clock that always returns kBackupTime, so
 * backup names are predictable. Status reads each client's own file. Registration writes only the
 * desktop file; for the other client it is refused.
 */
#include "OrvaneAdapters/System/ClaudeMCPClientRegistry.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;
using testing::thrownError;

// 2026-01-02T03:04:05Z
const std::chrono::sys_seconds kBackupTime{std::chrono::seconds(1767323045)};

// The user's home and configuration folder inside a temporary directory,
// under a name that a shell would split and expand.
struct Home {
  // Members initialise in declaration order, so temporary exists before home and configHome are
  // derived from it. The registry then receives both file paths and the fixed clock.
  Home()
      : home(temporary / testing::kAwkwardName),
        configHome(home / ".config"),
        registry(configHome / "Claude" / "claude_desktop_config.json", home / ".claude.json",
                 [] { return kBackupTime; }) {
    // Only the configuration folder is made; the client's own folder stays absent, so a fresh Home
    // starts as clientNotInstalled for the desktop client.
    std::filesystem::create_directories(configHome);
    // Backup names are in local time; pin the zone for the test.
    const char* zone = std::getenv("TZ");
    // An unset TZ leaves savedZone empty, which tells the destructor to unset TZ again rather than
    // restore a value.
    if (zone) savedZone = zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Restores the caller's zone and calls tzset again, so later tests in the same process see the
  // original local time.
  ~Home() {
    if (savedZone) {
      ::setenv("TZ", savedZone->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  std::filesystem::path desktopFolder() const { return configHome / "Claude"; }
  std::filesystem::path desktopFile() const {
    return desktopFolder() / "claude_desktop_config.json";
  }
  std::filesystem::path backup() const {
    // The suffix is kBackupTime formatted as YYYYMMDD-HHMMSS in local time, so this name only
    // matches because the constructor pinned TZ to UTC.
    return desktopFolder() / "claude_desktop_config.json.bak-20260102-030405";
  }
  // With no content only the folder is created, modelling an installed client that has not written
  // its configuration yet.
  void installDesktop(const std::optional<std::string>& content = std::nullopt) const {
    std::filesystem::create_directories(desktopFolder());
    if (content) testing::writeFile(desktopFile(), *content);
  }
  // Parsing first makes comparisons ignore layout; tests that care about exact formatting read the
  // raw bytes instead.
  Json desktopJson() const { return parseJson(testing::readFile(desktopFile())); }

  TemporaryDirectory temporary;
  std::filesystem::path home;
  std::filesystem::path configHome;
  ClaudeMCPClientRegistry registry;
  std::optional<std::string> savedZone;
};

const MCPServerLaunch kLaunch{"/usr/local/bin/orvane", {"mcp"}};

// The entry expected for a launch: args fixed at ["mcp"] plus the given command, with no env
// member.
Json toolEntry(const std::string& command = kLaunch.command) {
  return Json{{"args", {"mcp"}}, {"command", command}};
}

TEST(ClaudeMCPClientRegistry, UserFilesAreTheLinuxLocations) {
  // The desktop path is derived from the config home, and the code client's file from the home
  // directory itself.
  const auto registry = ClaudeMCPClientRegistry::forUser("/home/ada", "/home/ada/.config");
  EXPECT_EQ(registry.desktopConfig(), "/home/ada/.config/Claude/claude_desktop_config.json");
  EXPECT_EQ(registry.codeConfig(), "/home/ada/.claude.json");
}

TEST(ClaudeMCPClientRegistry, WhatCountsAsTheToolsEntry) {
  struct Case {
    const char* entry;
    bool isTool;
  };
  // From these cases: the entry must be an object, and command must be a string whose last path
  // part is orvane; a trailing slash is accepted but orvane-old is not. args must be an array of
  // strings such as ["mcp"] or ["mcp","--verbose"]. Extra members like env are allowed, while a
  // missing args, a string args, a number inside args, or a non-mcp subcommand disqualify the
  // entry.
  const Case cases[] = {
      {R"({"command":"/usr/local/bin/orvane","args":["mcp"]})", true},
      {R"({"command":"orvane","args":["mcp","--verbose"],"env":{}})", true},
      {R"({"command":"/opt/x/orvane/","args":["mcp"]})", true},
      {R"({"command":"/usr/local/bin/orvane","args":["status"]})", false},
      {R"({"command":"/usr/local/bin/orvane"})", false},
      {R"({"command":"/usr/local/bin/orvane","args":"mcp"})", false},
      {R"({"command":"/usr/local/bin/orvane","args":["mcp",1]})", false},
      {R"({"command":"/usr/local/bin/orvane-old","args":["mcp"]})", false},
      {R"({"command":["orvane"],"args":["mcp"]})", false},
      {R"(["orvane","mcp"])", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClaudeMCPClientRegistry::isToolEntry(parseJson(c.entry)), c.isTool) << c.entry;
  }
}

TEST(ClaudeMCPClientRegistry, StatusReadsEachClientsFile) {
  struct Case {
    const char* name;
    MCPClient client;
    std::function<void(const Home&)> arrange;
    MCPClientRegistration expected;
  };
  // A missing folder means clientNotInstalled, while a folder without a file, or a whitespace-only
  // file, counts as notRegistered. A non-object top level, invalid JSON or a directory at the
  // file's path gives unreadable with a reason. A tool entry is found under any key name and
  // reported with its command. An mcpServers that is not an object is simply notRegistered.
  const Case cases[] = {
      {"no Claude folder", MCPClient::claudeDesktop, [](const Home&) {},
       MCPClientRegistration::clientNotInstalled()},
      {"folder without file", MCPClient::claudeDesktop, [](const Home& h) { h.installDesktop(); },
       MCPClientRegistration::notRegistered()},
      {"blank file", MCPClient::claudeDesktop, [](const Home& h) { h.installDesktop(" \n\t\r "); },
       MCPClientRegistration::notRegistered()},
      {"array", MCPClient::claudeDesktop, [](const Home& h) { h.installDesktop("[]"); },
       MCPClientRegistration::unreadable("顶层不是对象")},
      {"not JSON", MCPClient::claudeDesktop, [](const Home& h) { h.installDesktop("{,}"); },
       MCPClientRegistration::unreadable("不是有效的 JSON")},
      {"folder in place of the file", MCPClient::claudeDesktop,
       [](const Home& h) {
         h.installDesktop();
         std::filesystem::create_directory(h.desktopFile());
       },
       MCPClientRegistration::unreadable("读不出文件")},
      {"registered under another name", MCPClient::claudeDesktop,
       [](const Home& h) {
         h.installDesktop(R"({"mcpServers":{"keyboard":{"command":"/x/orvane","args":["mcp"]}}})");
       },
       MCPClientRegistration::registered("/x/orvane")},
      {"servers not an object", MCPClient::claudeDesktop,
       [](const Home& h) { h.installDesktop(R"({"mcpServers":[]})"); },
       MCPClientRegistration::notRegistered()},
      {"other tool only", MCPClient::claudeDesktop,
       [](const Home& h) {
         h.installDesktop(R"({"mcpServers":{"orvane":{"command":"/x/orvane","args":["run"]}}})");
       },
       MCPClientRegistration::notRegistered()},
      {"no Claude Code file", MCPClient::claudeCode, [](const Home&) {},
       MCPClientRegistration::clientNotInstalled()},
      {"Claude Code registered", MCPClient::claudeCode,
       [](const Home& h) {
         testing::writeFile(
             h.home / ".claude.json",
             R"({"projects":{},"mcpServers":{"o":{"command":"/y/orvane","args":["mcp"]}}})");
       },
       MCPClientRegistration::registered("/y/orvane")},
      {"Claude Code not registered", MCPClient::claudeCode,
       [](const Home& h) { testing::writeFile(h.home / ".claude.json", "{}"); },
       MCPClientRegistration::notRegistered()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Home per case keeps files and the TZ setting from one case out of the next.
    Home home;
    c.arrange(home);
    EXPECT_EQ(home.registry.status(c.client), c.expected);
  }
}

TEST(ClaudeMCPClientRegistry, RegisteringWithoutClaudeDesktopNamesTheMissingFolder) {
  Home home;
  // Registration does not create the missing client folder; the error names that folder's full
  // path.
  EXPECT_EQ(thrownError<AutomationSetupError>(
                [&] { home.registry.registerServer(MCPClient::claudeDesktop, kLaunch); }),
            AutomationSetupError::io("没有找到 Claude Desktop（" + home.desktopFolder().string() +
                                     " 不存在）"));
}

// Installed folder but no file: the first write creates the file with mode 0600, and no backup is
// made because there is nothing to back up.
TEST(ClaudeMCPClientRegistry, FirstRegistrationCreatesAPrivateFileWithoutBackup) {
  Home home;
  home.installDesktop();
  home.registry.registerServer(MCPClient::claudeDesktop, kLaunch);
  EXPECT_EQ(home.desktopJson(), (Json{{"mcpServers", {{"orvane", toolEntry()}}}}));
  EXPECT_EQ(testing::fileMode(home.desktopFile()), 0600u);
  EXPECT_FALSE(std::filesystem::exists(home.backup()));
  EXPECT_EQ(home.registry.status(MCPClient::claudeDesktop),
            MCPClientRegistration::registered(kLaunch.command));
}

TEST(ClaudeMCPClientRegistry, RegistrationEditsOnlyTheToolsEntryAndBacksUpTheOldFile) {
  struct Case {
    const char* name;
    const char* before;
    Json after;
  };
  // Rules shown here: an existing tool entry is rewritten in place under its own key, dropping its
  // env. A non-tool entry under the orvane key is overwritten, while one under another key is kept
  // and an orvane key is added. Other servers and top-level members survive, a non-object
  // mcpServers is replaced, and a blank file is treated as an empty object.
  const Case cases[] = {
      {"blank file", "  \n", Json{{"mcpServers", {{"orvane", toolEntry()}}}}},
      {"entry under another name is updated in place",
       R"({"mcpServers":{"keyboard":{"command":"/old/orvane","args":["mcp"],"env":{"A":"1"}}}})",
       Json{{"mcpServers", {{"keyboard", toolEntry()}}}}},
      {"a foreign orvane entry is replaced under its name",
       R"({"mcpServers":{"orvane":{"command":"/x/orvane","args":["serve"]}}})",
       Json{{"mcpServers", {{"orvane", toolEntry()}}}}},
      {"foreign orvane entry elsewhere stays beside",
       R"({"mcpServers":{"other":{"command":"/x/orvane","args":["serve"]}}})",
       Json{{"mcpServers",
             {{"other", {{"args", {"serve"}}, {"command", "/x/orvane"}}},
              {"orvane", toolEntry()}}}}},
      {"other servers and members survive",
       R"({"theme":"dark","mcpServers":{"files":{"command":"npx","args":["a/b"],"env":{"TOKEN":"s3cret"}}}})",
       Json{{"mcpServers",
             {{"files", {{"args", {"a/b"}}, {"command", "npx"}, {"env", {{"TOKEN", "s3cret"}}}}},
              {"orvane", toolEntry()}}},
            {"theme", "dark"}}},
      {"servers that are not an object are replaced", R"({"mcpServers":["x"]})",
       Json{{"mcpServers", {{"orvane", toolEntry()}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    home.installDesktop(c.before);
    home.registry.registerServer(MCPClient::claudeDesktop, kLaunch);
    // The comparison is byte for byte against the pretty writeJson output, so the registry's
    // formatting must match that style exactly.
    EXPECT_EQ(testing::readFile(home.desktopFile()), writeJson(c.after, JsonStyle::pretty));
    // The backup holds the old bytes verbatim, including a whitespace-only file.
    EXPECT_EQ(testing::readFile(home.backup()), c.before);
  }
}

// An existing file's mode, here 0640, is kept on rewrite and copied onto the backup, unlike the
// 0600 used for a newly created file.
TEST(ClaudeMCPClientRegistry, RewriteAndBackupKeepTheOriginalMode) {
  Home home;
  home.installDesktop("{}");
  std::filesystem::permissions(home.desktopFile(), std::filesystem::perms(0640));
  home.registry.registerServer(MCPClient::claudeDesktop, kLaunch);
  EXPECT_EQ(testing::fileMode(home.desktopFile()), 0640u);
  EXPECT_EQ(testing::fileMode(home.backup()), 0640u);
}

TEST(ClaudeMCPClientRegistry, UnreadableConfigurationIsLeftUntouched) {
  // A top-level array, truncated JSON and a bare string are each refused before anything is
  // written. The error carries the file path, and no backup appears.
  for (const char* content : {"[1]", "{\"a\":", "\"text\""}) {
    SCOPED_TRACE(content);
    Home home;
    home.installDesktop(content);
    const auto error = thrownError<AutomationSetupError>(
        [&] { home.registry.registerServer(MCPClient::claudeDesktop, kLaunch); });
    ASSERT_TRUE(error && error->is<AutomationSetupError::UnreadableConfiguration>());
    EXPECT_EQ(error->as<AutomationSetupError::UnreadableConfiguration>()->path,
              home.desktopFile().string());
    EXPECT_EQ(testing::readFile(home.desktopFile()), content);
    EXPECT_FALSE(std::filesystem::exists(home.backup()));
  }
}

// With the clock fixed, the second registration computes the same backup name; creating it fails
// with EEXIST. Because that happens before the rewrite, the first write and first backup both stay
// as they were.
TEST(ClaudeMCPClientRegistry, SecondRegistrationInTheSameSecondFailsOnItsBackup) {
  Home home;
  home.installDesktop("{}");
  home.registry.registerServer(MCPClient::claudeDesktop, kLaunch);
  const auto written = testing::readFile(home.desktopFile());
  const MCPServerLaunch moved{"/home/ada/.local/bin/orvane", {"mcp"}};
  EXPECT_EQ(thrownError<AutomationSetupError>(
                [&] { home.registry.registerServer(MCPClient::claudeDesktop, moved); }),
            AutomationSetupError::io(fileErrorText(EEXIST)));
  EXPECT_EQ(testing::readFile(home.desktopFile()), written);
  EXPECT_EQ(testing::readFile(home.backup()), "{}");
}

// Even with .claude.json present and valid, registration for this client is refused as
// managedByClient and the file is left byte-identical.
TEST(ClaudeMCPClientRegistry, ClaudeCodeIsManagedByItsOwnCommands) {
  Home home;
  testing::writeFile(home.home / ".claude.json", "{}");
  EXPECT_EQ(thrownError<AutomationSetupError>(
                [&] { home.registry.registerServer(MCPClient::claudeCode, kLaunch); }),
            AutomationSetupError::managedByClient(MCPClient::claudeCode));
  EXPECT_EQ(testing::readFile(home.home / ".claude.json"), "{}");
}

// When the desktop file is a symlink, the new content goes to the link's target and the link
// itself remains. The backup is written beside the link, holding the target's old content.
TEST(ClaudeMCPClientRegistry, LinkedConfigurationStaysALink) {
  Home home;
  home.installDesktop();
  const auto dotfiles = home.home / "dotfiles";
  std::filesystem::create_directories(dotfiles);
  testing::writeFile(dotfiles / "claude.json", "{}");
  std::filesystem::create_symlink(dotfiles / "claude.json", home.desktopFile());
  home.registry.registerServer(MCPClient::claudeDesktop, kLaunch);
  EXPECT_TRUE(std::filesystem::is_symlink(home.desktopFile()));
  EXPECT_EQ(parseJson(testing::readFile(dotfiles / "claude.json")),
            (Json{{"mcpServers", {{"orvane", toolEntry()}}}}));
  EXPECT_EQ(testing::readFile(home.backup()), "{}");
}

}  // namespace
}  // namespace orvane
