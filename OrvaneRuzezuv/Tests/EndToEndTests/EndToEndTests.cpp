#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane::e2e {
namespace {

TEST_F(EndToEnd, ShowsItsMainWindowAnswersTheToolAndEndsOnSIGTERM) {
  countPresetsChanged();
  auto application = launch();
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
  // In simulation the shortcut actions' listeners are not told at launch.
  EXPECT_EQ(presetsChangedSoFar(), 0);
  ASSERT_TRUE(eventually([&] { return visibleMainWindow().has_value(); }, 20s))
      << application->errorOutput();
  const Json answer = status();
  EXPECT_EQ(answer.at("keyboard").at("id"), "046A:01E2@03100000");
  EXPECT_TRUE(fs::exists(socket()));

  const auto ended = sendTerm(*application);
  ASSERT_TRUE(ended.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*ended, 0) << application->errorOutput();
  EXPECT_FALSE(fs::exists(socket()));
  // Nobody holds the name any more, and the tool finds no application.
  EXPECT_FALSE(applicationProcess().has_value());
  EXPECT_EQ(tool({"status", "--no-launch"}).status, 3);
}

TEST_F(EndToEnd, CtrlCAndAClosedTerminalEndItAsSIGTERMDoes) {
  for (const int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    auto application = launch();
    ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
    application->signal(signal);
    const auto ended = application->waitFor(kTerminationLimit);
    ASSERT_TRUE(ended.has_value()) << "still running";
    EXPECT_EQ(*ended, 0) << application->errorOutput();
    EXPECT_FALSE(fs::exists(socket()));
    EXPECT_FALSE(applicationProcess().has_value());
  }
}

// Another program of this user holds the application's bus name: the
// launch is no second instance and runs, only without its bus side.
TEST_F(EndToEnd, ALaunchRunsWhenAnotherProgramHoldsItsBusName) {
  ASSERT_TRUE(connection->registerService(kService));
  // Given back however the test ends, before the tear-down looks for the
  // name's holder to end it.
  const std::unique_ptr<QDBusConnection, void (*)(QDBusConnection*)> held(
      &*connection, [](QDBusConnection* bus) { bus->unregisterService(kService); });
  auto application = launch();
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
  EXPECT_NE(application->errorOutput().find("被另一个程序占用"), std::string::npos)
      << application->errorOutput();
  EXPECT_EQ(application->errorOutput().find("没有响应"), std::string::npos);
  EXPECT_EQ(sendTerm(*application), 0);
}

// The tool never starts the application in simulation, so this one runs the
// real stack (no ORVANE keyboard is attached here) in the temporary home.
TEST_F(EndToEnd, TheToolStartsTheApplicationWhenAskedToGoThroughIt) {
  makeDirectories();
  simulated = false;
  countPresetsChanged();
  const fs::path socket = home / "data" / "OrvaneRuzezuv" / "control.sock";
  EXPECT_EQ(tool({"version", "--no-launch"}).status, 3);  // nothing runs yet
  const ProgramRun answer = tool({"version", "--json", "--via-app"});
  ASSERT_EQ(answer.status, 0) << answer.output << answer.error;
  const Json versions = parseJson(answer.output);
  // The running application answered with its own version.
  EXPECT_EQ(versions.at("version").at("app"), ORVANE_APP_VERSION) << answer.output;
  const ProgramRun keyboards = tool({"keyboards", "--json", "--no-launch"});
  EXPECT_EQ(keyboards.status, 0) << keyboards.output << keyboards.error;

  const auto pid = applicationProcess();
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(fs::exists(socket));
  // Outside simulation they are, once.
  EXPECT_EQ(presetsChangedSoFar(), 1);
  // Started with --background, but without a tray the window is the only
  // sign that it runs.
  EXPECT_TRUE(eventually([&] { return visibleMainWindow().has_value(); }, 20s));
  ASSERT_EQ(::kill(*pid, SIGTERM), 0);
  int status = -1;
  // Reaped here: this process adopted it when the tool's starter left.
  ASSERT_TRUE(
      eventually([&] { return ::waitpid(*pid, &status, WNOHANG) == *pid; }, kTerminationLimit));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(EndToEnd, ASecondLaunchBringsTheFirstForwardAndEnds) {
  auto first = launch();
  ASSERT_TRUE(answersOnItsSocket()) << first->errorOutput();
  std::optional<std::string> window;
  ASSERT_TRUE(eventually([&] { return (window = visibleMainWindow()).has_value(); }, 20s));
  const auto holder = applicationProcess();

  // Closing the window (Ctrl+W) leaves the application running.
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", *window}).status, 0);
  ASSERT_EQ(run({"xdotool", "key", "--clearmodifiers", "ctrl+w"}).status, 0);
  ASSERT_TRUE(eventually([&] { return !visibleMainWindow().has_value(); }, 10s));
  EXPECT_EQ(tool({"status", "--no-launch"}).status, 0);

  auto second = launch();
  const auto ended = second->waitFor(20s);
  ASSERT_TRUE(ended.has_value()) << "the second launch stayed";
  EXPECT_EQ(*ended, 0) << second->errorOutput();
  EXPECT_TRUE(eventually([&] { return visibleMainWindow().has_value(); }, 10s));
  EXPECT_EQ(applicationProcess(), holder);
  EXPECT_FALSE(first->exitStatusIfEnded().has_value());
  EXPECT_EQ(sendTerm(*first), 0);
}

TEST_F(EndToEnd, AChangeMadeWithTheToolShowsInTheApplication) {
  auto application = launch();
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
  const ProgramRun set =
      tool({"set", "--profile", "3", "--brightness", "低", "--effect", "Breathing", "--no-launch"});
  ASSERT_EQ(set.status, 0) << set.output << set.error;
  EXPECT_TRUE(reply(call("SwitchProfile", {"3", ""})).startsWith(QStringLiteral("已切换到配置 3")));
  const QDBusMessage read = call("GetKeyboardStatus", {""});
  const auto record = qdbus_cast<QVariantMap>(read.arguments().value(1));
  EXPECT_EQ(record.value("activeProfile").toInt(), 3);
  EXPECT_EQ(record.value("brightness").toInt(), 1);
  EXPECT_TRUE(reply(read).contains(QStringLiteral("呼吸"))) << reply(read).toStdString();
  EXPECT_EQ(sendTerm(*application), 0);
}

TEST_F(EndToEnd, EveryShortcutActionWorksOnTheRunningApplication) {
  makeDirectories();
  // A preset saved before the launch, as the configuration editor saves them.
  ProfileSettings settings;
  settings.effect = 2;
  settings.brightness = 3;
  settings.speed = 1;
  const ProfilePreset preset(UUID::random(), "夜间", std::chrono::system_clock::now(), std::nullopt,
                             settings);
  fs::create_directories(dataDirectory() / "Presets");
  std::ofstream(dataDirectory() / "Presets" / (preset.id.description() + ".orvaneprofile"))
      << preset.fileData();
  const QString presetID = QString::fromStdString(preset.id.description());

  auto application = launch();
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();

  EXPECT_TRUE(reply(call("SwitchProfile", {"1", ""})).startsWith(QStringLiteral("已切换到配置 1")));
  EXPECT_EQ(status().at("activeProfile"), 1);
  reply(call("SetLightingEffect", {"Breathing", "", ""}));
  EXPECT_EQ(profile(1).at("effectEnglishName"), "Breathing");
  reply(call("SetBrightness", {"low", "2", ""}));
  EXPECT_EQ(profile(2).at("brightness"), 1);
  reply(call("SetLightingSpeed", {"5", "", ""}));
  const int fastest = profile(1).at("speed").get<int>();
  reply(call("SetLightingSpeed", {"1", "", ""}));
  EXPECT_LT(profile(1).at("speed").get<int>(), fastest);
  reply(call("SetLightingColor", {"custom", "#FF7200", "3", ""}));
  EXPECT_EQ(profile(3).at("color"), "#FF7200");
  reply(call("SetSleepTimers", {"0", "15", "", ""}));
  EXPECT_EQ(profile(1).at("sleepSeconds"), 0);
  EXPECT_EQ(profile(1).at("deepSleepMinutes"), 15);
  reply(call("TurnOffBacklight", {"", ""}));
  EXPECT_EQ(profile(1).at("brightness"), 0);
  reply(call("ApplyPreset", {presetID, "2", ""}));
  EXPECT_EQ(profile(2).at("brightness"), 3);
  reply(call("SetBrightness", {"full", "", ""}));
  EXPECT_EQ(profile(1).at("brightness"), 4);
  EXPECT_FALSE(reply(call("RunAppShortcut", {"backlight-off"})).isEmpty());
  EXPECT_EQ(profile(1).at("brightness"), 0);

  const QDBusMessage read = call("GetKeyboardStatus", {""});
  EXPECT_FALSE(reply(read).isEmpty());
  EXPECT_EQ(qdbus_cast<QVariantMap>(read.arguments().value(1)).value("activeProfile").toInt(), 1);
  const QDBusMessage battery = call("GetBattery", {""});
  EXPECT_TRUE(reply(battery).contains(QStringLiteral("电量")));
  EXPECT_EQ(battery.arguments().value(1).toInt(), status().at("battery").at("percent").get<int>());

  const auto keyboards = records(call("Keyboards"));
  ASSERT_EQ(keyboards.size(), 1);
  const QString keyboard = keyboards[0].value("id").toString();
  EXPECT_EQ(keyboard, QStringLiteral("046A:01E2@03100000"));
  EXPECT_EQ(records(call("KeyboardsWithIdentifiers", {QStringList{keyboard}})).size(), 1);
  EXPECT_EQ(records(call("Presets")).size(), 1);
  EXPECT_EQ(records(call("PresetsWithIdentifiers", {QStringList{presetID}})).size(), 1);
  EXPECT_EQ(records(call("SearchPresets", {QStringLiteral("夜")})).size(), 1);
  EXPECT_EQ(records(call("OptionTables")).size(), 5);
  EXPECT_EQ(records(call("Actions")).size(), 10);
  EXPECT_EQ(records(call("AppShortcuts")).size(), 9);

  // A bad value is refused and writes nothing.
  const Json before = status();
  const QDBusMessage refused = call("SetBrightness", {"11", "", ""});
  EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(refused.errorName(), kInvalidArgs);
  const QDBusMessage badColour = call("SetLightingColor", {"custom", "#FFF", "", ""});
  EXPECT_EQ(badColour.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(status(), before);
  EXPECT_EQ(sendTerm(*application), 0);
}

// The desktop entry's Exec value split into arguments by its quoting rules.
std::vector<std::string> execArguments(const std::string& value) {
  std::string unescaped;  // the value's own escapes first
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  bool started = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      current += unescaped[++i];
    } else if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      current += '%';
      ++i;
      started = true;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

TEST_F(EndToEnd, TheDesktopEntryAndItsActionsStartWhatTheyName) {
  // An installation's layout under a prefix with a blank in it, the
  // programs linked from the build.
  const fs::path prefix = home / "the prefix";
  const fs::path programs = prefix / "lib" / "orvane-ruzezuv";
  fs::create_directories(programs);
  fs::create_symlink(ORVANE_APP_PATH, programs / "OrvaneRuzezuv");
  fs::create_symlink(ORVANE_TOOL_PATH, programs / "orvane");
  const fs::path entry = home / "com.orvane.OrvaneRuzezuv.desktop";
  const ProgramRun configured =
      testing::runProgram({ORVANE_CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + prefix.string(),
                           "-DORVANE_DESKTOP_TEMPLATE=" ORVANE_SOURCE_DIR
                           "/packaging/desktop/com.orvane.OrvaneRuzezuv.desktop.in",
                           "-DORVANE_DESKTOP_OUTPUT=" + entry.string(), "-P",
                           ORVANE_SOURCE_DIR "/cmake/ConfigureDesktopFile.cmake"});
  ASSERT_EQ(configured.status, 0) << configured.error;

  std::map<std::string, std::string> execs;  // by group
  std::ifstream file(entry);
  std::string line;
  std::string group;
  while (std::getline(file, line)) {
    if (line.starts_with("[")) group = line;
    if (line.starts_with("Exec=")) execs[group] = line.substr(5);
  }
  ASSERT_EQ(execs.size(), 4u);
  const auto main = execArguments(execs.at("[Desktop Entry]"));
  ASSERT_EQ(main, std::vector<std::string>{(programs / "OrvaneRuzezuv").string()});

  auto application = launch({}, main.front());
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
  const struct {
    const char* action;
    const char* says;
  } actions[] = {{"keyboard-status", "配置"}, {"keyboard-battery", "电量"}, {"backlight-off", ""}};
  for (const auto& item : actions) {
    SCOPED_TRACE(item.action);
    const auto arguments =
        execArguments(execs.at(std::string("[Desktop Action ") + item.action + "]"));
    ASSERT_EQ(arguments, (std::vector<std::string>{main.front(), "--action", item.action}));
    const ProgramRun ran = run(arguments);
    EXPECT_EQ(ran.status, 0) << ran.output << ran.error;
    EXPECT_NE(ran.output.find(item.says), std::string::npos) << ran.output;
  }
  const int active = status().at("activeProfile").get<int>();
  EXPECT_EQ(profile(active).at("brightness"), 0);
  EXPECT_EQ(applicationProcess(), std::optional<pid_t>(application->pid()));
  EXPECT_EQ(sendTerm(*application), 0);
}

TEST_F(OnScreen, EveryWindowOfTheApplicationAsItAppears) {
  auto tray = startTray();
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  screenshot("e2e-main-overview", *main);

  screenshotTheSections(*main, "e2e");

  keys({"ctrl+comma"});
  std::optional<std::string> settings;
  ASSERT_TRUE(eventually([&] { return (settings = visibleWindow("settings")).has_value(); }, 10s));
  // Titled by its tab (the desktop adds the application's name), and on the
  // 1000-pixel-high screen.
  EXPECT_EQ(title(*settings), "通用 — ORVANE Ruzezuv");
  const Geometry placed = geometry(*settings);
  EXPECT_GE(placed.y, 0);
  EXPECT_LE(placed.y + placed.height, 1000);
  screenshot("e2e-settings", *settings);
  keys({"ctrl+shift+d"});
  std::optional<std::string> diagnostics;
  ASSERT_TRUE(
      eventually([&] { return (diagnostics = visibleWindow("diagnostics")).has_value(); }, 10s));
  screenshot("e2e-diagnostics", *diagnostics);
  for (const auto& window : {*diagnostics, *settings}) {
    focus(window);
    keys({"ctrl+w"});
  }
  ASSERT_TRUE(eventually(
      [&] {
        return !visibleWindow("settings").has_value() && !visibleWindow("diagnostics").has_value();
      },
      10s));

  // The key tester last: while it runs, the application's windows get no
  // keys; the typed ones reach the simulated keyboard, and so the tester.
  focus(*main);
  keys({"shift+Tab", "shift+Tab", "space"});
  ASSERT_TRUE(titleBecomes(*main, "按键测试 — ")) << title(*main);
  keys({"o", "r", "v", "a", "n", "e", "space", "Return"});
  screenshot("e2e-main-key-test", *main);

  if (tray) {
    const auto found = trayIcon();
    ASSERT_TRUE(found) << "no icon in the tray";
    const Geometry icon = *found;
    std::optional<std::string> panel;
    ASSERT_NO_FATAL_FAILURE(clickTrayIcon(icon, panel));
    // With the tray's icon above it.
    const Geometry shown = geometry(*panel);
    const int left = std::min(shown.x, icon.x);
    const int right = std::max(shown.x + shown.width, icon.x + icon.width);
    const Geometry area{left, icon.y, right - left, shown.y + shown.height - icon.y};
    screenshot("e2e-tray-panel", area);

    // A change made with the tool shows in the open panel.
    const std::string before = grab(home / "before.png", area);
    const ProgramRun set = tool({"set", "--effect", "Breathing", "--no-launch"});
    ASSERT_EQ(set.status, 0) << set.output << set.error;
    EXPECT_TRUE(eventually([&] { return grab(home / "after.png", area) != before; }, 10s));
    screenshot("e2e-tray-panel-after-tool-set", area);
  } else {
    std::cout << "trayer is not installed (scripts/setup installs it): no tray, no panel\n";
  }
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

// The tray's panel opens beside its icon and wholly on the screen, the first
// time as every other, with the tray at the bottom: the panel first shows
// the keyboard while it reads it and grows when the lighting controls come,
// upwards, away from the icon.
TEST_F(OnScreen, TheTrayPanelOpensBesideItsIconOnTheScreenEveryTime) {
  auto tray = startTray("bottom", "right");
  if (!tray) GTEST_SKIP() << "trayer is not installed (scripts/setup installs it)";
  auto application = launch({"--background"});
  ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
  const auto found = trayIcon();
  ASSERT_TRUE(found) << "no icon in the tray";
  const Geometry icon = *found;
  ASSERT_GT(icon.y, 900) << "the tray is not at the bottom";
  const auto besideTheIcon = [&](const Geometry& panel) {
    return panel.x >= 0 && panel.y >= 0 && panel.x + panel.width <= 1600 &&
           panel.y + panel.height <= 1000 && panel.y + panel.height <= icon.y &&
           panel.y + panel.height >= icon.y - 8 && panel.x < icon.x + icon.width &&
           panel.x + panel.width > icon.x;
  };
  std::vector<Geometry> openings;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    std::optional<std::string> panel;
    ASSERT_NO_FATAL_FAILURE(clickTrayIcon(icon, panel));
    // Wherever it is while its content comes, until it has kept its place
    // and size for two seconds.
    Geometry shown = geometry(*panel);
    std::optional<Geometry> astray;
    auto steadySince = std::chrono::steady_clock::now();
    const auto giveUp = steadySince + 20s;
    while (!astray && std::chrono::steady_clock::now() - steadySince < 2s) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the panel never settles";
      if (!besideTheIcon(shown)) astray = shown;
      std::this_thread::sleep_for(100ms);
      if (const Geometry next = geometry(*panel); next != shown) {
        shown = next;
        steadySince = std::chrono::steady_clock::now();
      }
    }
    EXPECT_EQ(astray, std::nullopt) << "the icon at " << icon;
    openings.push_back(shown);
    if (opening == 1) {
      screenshot("e2e-tray-panel-bottom",
                 Geometry{shown.x, shown.y, shown.width, icon.y + icon.height - shown.y});
    }
    keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return !visibleWindow("tray.panel").has_value(); }, 10s));
    // A click on the icon right after the panel closed is taken for the
    // press that closed it.
    std::this_thread::sleep_for(1s);
  }
  // Both times in full, at the same place.
  EXPECT_EQ(openings.front(), openings.back());
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

// A desktop in its dark appearance, as its portal tells: the windows follow
// in the application's dark palette.
TEST_F(OnScreen, TheWindowsFollowTheDesktopsDarkAppearance) {
  auto portal = startPortal(1);
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  // Much of the window is the dark page background once the portal's answer
  // is in (a light window has none of it).
  const QColor background(0x1B, 0x1A, 0x19);
  EXPECT_TRUE(eventually(
      [&] {
        const QImage overview = screenshot("e2e-dark-main-overview", *main);
        return pixelsNear(overview, background, 2) > overview.width() * overview.height() / 8;
      },
      10s));
  screenshotTheSections(*main, "e2e-dark");

  keys({"ctrl+comma"});
  std::optional<std::string> settings;
  ASSERT_TRUE(eventually([&] { return (settings = visibleWindow("settings")).has_value(); }, 10s));
  const QImage shown = screenshot("e2e-dark-settings", *settings);
  EXPECT_GT(pixelsNear(shown, background, 2), shown.width() * shown.height() / 8);
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

}  // namespace
}  // namespace orvane::e2e
