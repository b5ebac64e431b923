#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QImage>

#include "AppearancePortalServer.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "ScreenGrab.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"
#include "Support/BusSignalCounter.hpp"
#include "VirtualDisplay.hpp"

// The built program as a user runs it: under an X server of the test's own
// (Xvfb), on a private session bus, in simulation over a wireless keyboard
// (the windows over the keyboard `make run` starts), with its home and XDG
// directories in a temporary directory.

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::ProgramRun;

const QString kService = QStringLiteral("com.orvane.OrvaneRuzezuv");
const QString kShortcutsPath = QStringLiteral("/com/orvane/OrvaneRuzezuv/Shortcuts");
const QString kShortcuts = QStringLiteral("com.orvane.OrvaneRuzezuv.Shortcuts");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
// The termination's own deadline is 5 s; past it the process is ended.
constexpr auto kTerminationLimit = 8s;

std::unique_ptr<testing::VirtualDisplay> display;

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto xvfb = testing::findOnPath("Xvfb");
    if (!xvfb || !testing::findOnPath("xdotool") || !testing::findOnPath("xprop") ||
        !fs::exists(ORVANE_DBUS_DAEMON)) {
      return;
    }
    display = std::make_unique<testing::VirtualDisplay>(*xvfb);
  }
  static void TearDownTestSuite() { display.reset(); }

  void SetUp() override {
    if (!display)
      GTEST_SKIP()
          << "Xvfb, xdotool, xprop or dbus-daemon is missing (scripts/setup installs them)";
    bus = std::make_unique<testing::PrivateSessionBus>();
    connectionName = QStringLiteral("e2e-%1").arg(++connections);
    connection.emplace(bus->connect(connectionName));
    qDBusRegisterMetaType<QList<QVariantMap>>();
  }

  void TearDown() override {
    // An application the tool started (and left to this process) that a
    // failed test did not end: the private bus names it.
    if (connection) {
      if (const auto pid = applicationProcess()) {
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
      }
    }
    connection.reset();
    if (bus) QDBusConnection::disconnectFromBus(connectionName);
  }

  // The environment of every program the test starts.
  EnvironmentVariables environment() const {
    EnvironmentVariables variables = SharedLocations::processEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY", "ORVANE_CONTROL_SOCKET",
                             "ORVANE_PRESET_DIR", "ORVANE_SIMULATION_STATE", "ORVANE_EXPERIMENTAL",
                             "ORVANE_ENABLE_UPDATER", "SESSION_MANAGER", "QT_QPA_PLATFORM"}) {
      variables.erase(name);
    }
    const auto set = [&](const char* name, const fs::path& value) {
      variables[name] = value.string();
    };
    set("HOME", home / "home");
    set("XDG_DATA_HOME", home / "data");
    set("XDG_CONFIG_HOME", home / "config");
    set("XDG_RUNTIME_DIR", home / "runtime");
    set("TMPDIR", home / "tmp");
    set("ORVANE_DATA_DIR", dataDirectory());  // in simulation only, below
    set("ORVANE_CUSTOM_FIRMWARE_DIR", home / "firmware");
    set("ORVANE_DIAGNOSTIC_DIR", home / "diagnostics");
    set("ORVANE_CLI_INSTALL_DIR", home / "bin");
    if (simulated) {
      variables["ORVANE_SIMULATION"] = scenario;
    } else {
      variables.erase("ORVANE_SIMULATION");
      variables.erase("ORVANE_DATA_DIR");
    }
    variables["DISPLAY"] = display->name();
    variables["DBUS_SESSION_BUS_ADDRESS"] = bus->address().toStdString();
    variables["QT_QPA_PLATFORM"] = "xcb";
    for (const auto& [name, value] : extraEnvironment) variables[name] = value;
    return variables;
  }

  fs::path dataDirectory() const { return home / "data" / "OrvaneRuzezuv"; }
  fs::path socket() const { return dataDirectory() / "control.sock"; }

  void makeDirectories() {
    for (const char* name :
         {"home", "data", "config", "runtime", "tmp", "firmware", "diagnostics", "bin"}) {
      fs::create_directories(home / name);
      fs::permissions(home / name, fs::perms::owner_all);
    }
  }

  std::unique_ptr<ChildProcess> launch(std::vector<std::string> arguments = {},
                                       const std::string& program = ORVANE_APP_PATH) {
    makeDirectories();
    arguments.insert(arguments.begin(), program);
    return std::make_unique<ChildProcess>(
        std::move(arguments),
        ChildProcess::Options{.environment = environment(),
                              .errorFile = home / ("app-" + std::to_string(++launches) + ".log"),
                              .pipes = false});
  }

  ProgramRun run(std::vector<std::string> arguments) const {
    return testing::runProgram(arguments, environment());
  }
  ProgramRun tool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), ORVANE_TOOL_PATH);
    return run(std::move(arguments));
  }

  // The keyboard's state as the running application reads it.
  Json status() const {
    const ProgramRun answer = tool({"status", "--json", "--no-launch"});
    EXPECT_EQ(answer.status, 0) << answer.output << answer.error;
    return parseJson(answer.output).at("status");
  }
  Json profile(int number) const { return status().at("profiles").at(number - 1); }

  // Until the application answers on its socket (and so has started).
  bool answersOnItsSocket() const {
    return eventually([&] { return tool({"status", "--no-launch"}).status == 0; }, 30s);
  }

  // The X window of the application's window with this role (WM_WINDOW_ROLE,
  // the window's identifier), when it is on screen.
  std::optional<std::string> visibleWindow(const std::string& role) const {
    const ProgramRun found =
        run({"xdotool", "search", "--onlyvisible", "--class", "^OrvaneRuzezuv$"});
    if (found.status != 0) return std::nullopt;
    std::istringstream windows(found.output);
    for (std::string window; std::getline(windows, window);) {
      const ProgramRun property = run({"xprop", "-id", window, "WM_WINDOW_ROLE"});
      if (property.output.find("= \"" + role + "\"") != std::string::npos) return window;
    }
    return std::nullopt;
  }
  std::optional<std::string> visibleMainWindow() const { return visibleWindow("main"); }

  QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kShortcutsPath, kShortcuts, method);
    message.setArguments(arguments);
    return connection->call(message, QDBus::Block, 30'000);
  }
  static QString reply(const QDBusMessage& message) {
    EXPECT_EQ(message.type(), QDBusMessage::ReplyMessage)
        << message.errorName().toStdString() << ": " << message.errorMessage().toStdString();
    return message.arguments().value(0).toString();
  }
  static QList<QVariantMap> records(const QDBusMessage& message) {
    return qdbus_cast<QList<QVariantMap>>(message.arguments().value(0));
  }

  // Counts the application's PresetsChanged signals from now on.
  void countPresetsChanged() {
    ASSERT_TRUE(connection->connect(QString(), kShortcutsPath, kShortcuts,
                                    QStringLiteral("PresetsChanged"), &presetsChanged,
                                    SLOT(received())));
  }
  // The signals the application sent before it answers a call (a bus keeps
  // one sender's messages in order).
  int presetsChangedSoFar() {
    call("Actions");
    QCoreApplication::processEvents();
    return presetsChanged.count;
  }

  // The process that holds the application's name on the bus.
  std::optional<pid_t> applicationProcess() {
    const QDBusReply<uint> pid = connection->interface()->servicePid(kService);
    if (!pid.isValid()) return std::nullopt;
    return static_cast<pid_t>(pid.value());
  }

  // SIGTERM, then the end within the termination's deadline: its exit status.
  static std::optional<int> sendTerm(ChildProcess& application) {
    application.signal(SIGTERM);
    return application.waitFor(kTerminationLimit);
  }

  testing::TemporaryDirectory home{testing::TemporaryDirectory::kSocketBase};
  std::unique_ptr<testing::PrivateSessionBus> bus;
  QString connectionName;
  std::optional<QDBusConnection> connection;
  int launches = 0;
  bool simulated = true;
  std::string scenario = "wireless";
  EnvironmentVariables extraEnvironment;
  testing::BusSignalCounter presetsChanged;
  static inline int connections = 0;
};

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

// The application's windows as the X server shows them, taken from the
// screen into build/screenshots/: each section of the main window reached
// with the keyboard, the settings and diagnostics windows opened with their
// shortcuts, and the tray's panel opened with a click on its icon in a tray
// of the test's own (trayer, where it is installed). Over the keyboard that
// `make run` starts by default, on which every section works.
class OnScreen : public EndToEnd {
 protected:
  OnScreen() { scenario = "customfw"; }

  // How many pixels of `image` are within `tolerance` of `color` in each
  // component.
  static int pixelsNear(const QImage& image, QColor color, int tolerance = 6) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor seen = image.pixelColor(x, y);
        count += std::abs(seen.red() - color.red()) <= tolerance &&
                 std::abs(seen.green() - color.green()) <= tolerance &&
                 std::abs(seen.blue() - color.blue()) <= tolerance;
      }
    }
    return count;
  }
  // The application draws with its own palette: nothing in the platform's
  // selection blue (Qt's own palette, which the program would otherwise get
  // on a desktop without a theme of its own).
  // (A lit key of the keyboard's preview may come close in a pixel or two;
  // a control in that blue has a whole area of it.)
  static void expectTheApplicationsPalette(const QImage& image, const std::string& name) {
    EXPECT_LE(pixelsNear(image, QColor(48, 140, 198), 3), 8)
        << name << " shows the platform's blue";
  }

  // Serves the desktop's colour scheme (1 dark, 2 light) on the test's bus.
  std::unique_ptr<ChildProcess> startPortal(int scheme) {
    makeDirectories();
    auto portal = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/proc/self/exe", testing::kServeAppearancePortalArgument,
                                 bus->address().toStdString(), std::to_string(scheme)},
        ChildProcess::Options{.environment = environment(), .errorFile = home / "portal.log"});
    EXPECT_EQ(portal->readLine(20s), "ready") << portal->errorOutput();
    return portal;
  }

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };

  std::string title(const std::string& window) const {
    const ProgramRun named = run({"xdotool", "getwindowname", window});
    return named.output.substr(0, named.output.find('\n'));
  }
  bool titleBecomes(const std::string& window, const std::string& prefix) const {
    return eventually([&] { return title(window).starts_with(prefix); }, 10s);
  }
  Geometry geometry(const std::string& window) const {
    const ProgramRun shell = run({"xdotool", "getwindowgeometry", "--shell", window});
    Geometry found;
    std::istringstream lines(shell.output);
    for (std::string line; std::getline(lines, line);) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string name = line.substr(0, equals);
      const int value = std::atoi(line.c_str() + equals + 1);
      if (name == "X") found.x = value;
      if (name == "Y") found.y = value;
      if (name == "WIDTH") found.width = value;
      if (name == "HEIGHT") found.height = value;
    }
    return found;
  }
  void keys(std::vector<std::string> names) const {
    names.insert(names.begin(), {"xdotool", "key", "--clearmodifiers", "--delay", "50"});
    ASSERT_EQ(run(names).status, 0);
  }
  void focus(const std::string& window) const {
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", window}).status, 0);
  }
  std::string grab(const fs::path& file, const Geometry& area) const {
    const ProgramRun grabbed =
        run({"/proc/self/exe", testing::kGrabScreenArgument, file.string(), std::to_string(area.x),
             std::to_string(area.y), std::to_string(area.width), std::to_string(area.height)});
    EXPECT_EQ(grabbed.status, 0) << grabbed.error;
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The window once what it shows has settled (two grabs alike; a screen
  // that keeps moving is taken as it is after a few), checked for the
  // application's palette.
  QImage screenshot(const std::string& name, const std::string& window) const {
    return screenshot(name, geometry(window));
  }
  QImage screenshot(const std::string& name, const Geometry& area) const {
    const fs::path file = home / (name + ".png");
    std::string previous = grab(file, area);
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string next = grab(file, area);
      if (next == previous) break;
      previous = next;
    }
    fs::create_directories(ORVANE_SCREENSHOT_DIR);
    fs::copy_file(file, fs::path(ORVANE_SCREENSHOT_DIR) / (name + ".png"),
                  fs::copy_options::overwrite_existing);
    const QImage image(QString::fromStdString(file.string()));
    EXPECT_FALSE(image.isNull()) << name;
    expectTheApplicationsPalette(image, name);
    return image;
  }

  // Launches the application with the custom-firmware lab on and waits for
  // its main window, which opens on the keyboard's overview, in focus.
  void openTheOverview(std::unique_ptr<ChildProcess>& application,
                       std::optional<std::string>& main) {
    extraEnvironment["ORVANE_EXPERIMENTAL"] = "customFirmware";
    application = launch();
    ASSERT_TRUE(answersOnItsSocket()) << application->errorOutput();
    ASSERT_TRUE(eventually([&] { return (main = visibleMainWindow()).has_value(); }, 20s));
    ASSERT_TRUE(titleBecomes(*main, "概览 — ")) << title(*main);
    focus(*main);
  }

  // From the overview, the other sections but the key tester in turn,
  // reached with the keyboard, taken as "<prefix>-main-<section>".
  void screenshotTheSections(const std::string& main, const std::string& prefix) {
    // The sidebar's rows follow each other in the focus chain; Space picks
    // one.
    const struct {
      std::vector<std::string> keys;
      const char* title;
      const char* name;
    } sections[] = {
        {{"Tab", "space"}, "灯光与配置档 — ", "-main-lighting"},
        {{"Tab", "Tab", "space"}, "固件升级 — ", "-main-firmware"},
        {{"Tab", "space"}, "自定义固件 — ", "-main-custom-firmware"},
    };
    for (const auto& section : sections) {
      SCOPED_TRACE(section.title);
      keys(section.keys);
      ASSERT_TRUE(titleBecomes(main, section.title)) << title(main);
      screenshot(prefix + section.name, main);
    }
  }

  std::unique_ptr<ChildProcess> startTray() {
    const auto trayer = testing::findOnPath("trayer");
    if (!trayer) return nullptr;
    makeDirectories();
    auto tray = std::make_unique<ChildProcess>(
        std::vector<std::string>{trayer->string(), "--edge", "top", "--align", "right",
                                 "--widthtype", "request", "--height", "28", "--SetDockType",
                                 "true"},
        ChildProcess::Options{
            .environment = environment(), .errorFile = home / "trayer.log", .pipes = false});
    if (!eventually([&] { return trayWindow().has_value(); }, 10s)) return nullptr;
    return tray;
  }
  std::optional<std::string> trayWindow() const {
    const ProgramRun found = run({"xdotool", "search", "--onlyvisible", "--class", "^trayer$"});
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    return found.output.substr(0, found.output.find('\n'));
  }
};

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
    const Geometry icon = geometry(*trayWindow());
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(icon.x + icon.width / 2),
                   std::to_string(icon.y + icon.height / 2), "click", "1"})
                  .status,
              0);
    std::optional<std::string> panel;
    ASSERT_TRUE(eventually([&] { return (panel = visibleWindow("tray.panel")).has_value(); }, 10s));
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
}  // namespace orvane
