#pragma once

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
#include "OrvaneCore/Support/Json.hpp"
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

namespace orvane::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::ProgramRun;

inline const QString kService = QStringLiteral("com.orvane.OrvaneRuzezuv");
inline const QString kShortcutsPath = QStringLiteral("/com/orvane/OrvaneRuzezuv/Shortcuts");
inline const QString kShortcuts = QStringLiteral("com.orvane.OrvaneRuzezuv.Shortcuts");
inline const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
// The termination's own deadline is 5 s; past it the process is ended.
inline constexpr auto kTerminationLimit = 8s;

class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startDisplay("1600x1000x24"); }
  // The suite's X server, with one screen of `screen` (VirtualDisplay).
  static void startDisplay(const std::string& screen) {
    const auto xvfb = testing::findOnPath("Xvfb");
    if (!xvfb || !testing::findOnPath("xdotool") || !testing::findOnPath("xprop") ||
        !testing::findOnPath("xwininfo") || !fs::exists(ORVANE_DBUS_DAEMON)) {
      return;
    }
    display = std::make_unique<testing::VirtualDisplay>(*xvfb, screen);
  }
  static void TearDownTestSuite() { display.reset(); }

  void SetUp() override {
    if (!display)
      GTEST_SKIP()
          << "Xvfb, xdotool, xprop, xwininfo or dbus-daemon is missing (scripts/setup installs "
             "them)";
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
  static inline std::unique_ptr<testing::VirtualDisplay> display;
};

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
    friend bool operator==(const Geometry&, const Geometry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Geometry& g) {
      return out << g.width << "×" << g.height << " at " << g.x << "," << g.y;
    }
  };

  std::string title(const std::string& window) const {
    const ProgramRun named = run({"xdotool", "getwindowname", window});
    return named.output.substr(0, named.output.find('\n'));
  }
  bool titleBecomes(const std::string& window, const std::string& prefix) const {
    return eventually([&] { return title(window).starts_with(prefix); }, 10s);
  }
  // Where the content of `window` is on the screen (xwininfo: xdotool
  // misplaces a window that a window manager has framed).
  Geometry geometry(const std::string& window) const {
    const ProgramRun info = run({"xwininfo", "-id", window});
    Geometry found;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const auto start = line.find_first_not_of(' ');
      const std::string name = line.substr(start, colon - start);
      const int value = std::atoi(line.c_str() + colon + 1);
      if (name.starts_with("Absolute upper-left X")) found.x = value;
      if (name.starts_with("Absolute upper-left Y")) found.y = value;
      if (name.starts_with("Width")) found.width = value;
      if (name.starts_with("Height")) found.height = value;
    }
    return found;
  }
  // The numbers of a CARDINAL property (xprop's "NAME = 1, 2, 3"), of the
  // root window without `window`; none while it is not set.
  std::vector<int> cardinals(const std::string& property, const std::string& window = {}) const {
    std::vector<std::string> command{"xprop", "-notype"};
    if (window.empty()) {
      command.push_back("-root");
    } else {
      command.insert(command.end(), {"-id", window});
    }
    command.push_back(property);
    const ProgramRun read = run(command);
    std::vector<int> numbers;
    const auto equals = read.output.find('=');
    if (read.status != 0 || equals == std::string::npos) return numbers;
    std::istringstream values(read.output.substr(equals + 1));
    for (std::string value; std::getline(values, value, ',');) numbers.push_back(std::stoi(value));
    return numbers;
  }
  // `window` with the frame its window manager put around it
  // (_NET_FRAME_EXTENTS: left, right, top, bottom).
  Geometry frameGeometry(const std::string& window) const {
    Geometry frame = geometry(window);
    const std::vector<int> extents = cardinals("_NET_FRAME_EXTENTS", window);
    if (extents.size() == 4) {
      frame.x -= extents[0];
      frame.y -= extents[2];
      frame.width += extents[0] + extents[1];
      frame.height += extents[2] + extents[3];
    }
    return frame;
  }
  // The part of the screen its window manager leaves to windows, beside
  // the panels (_NET_WORKAREA of the first desktop); none without one.
  std::optional<Geometry> workArea() const {
    const std::vector<int> area = cardinals("_NET_WORKAREA");
    if (area.size() < 4) return std::nullopt;
    return Geometry{area[0], area[1], area[2], area[3]};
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

  // A window manager (openbox) on the display, which frames the windows
  // and keeps them off the room a panel reserves along an edge; none where
  // it is not installed.
  std::unique_ptr<ChildProcess> startWindowManager() {
    const auto openbox = testing::findOnPath("openbox");
    if (!openbox) return nullptr;
    makeDirectories();
    auto manager = std::make_unique<ChildProcess>(
        std::vector<std::string>{openbox->string(), "--startup", "echo managing"},
        ChildProcess::Options{.environment = environment(), .errorFile = home / "openbox.log"});
    // After its own messages, if any.
    for (auto said = manager->readLine(20s); said != "managing"; said = manager->readLine(20s)) {
      if (!said) return nullptr;
    }
    return manager;
  }

  // A tray along the screen's `edge` (top, bottom, left, right), at its
  // `align` end (left, right, center; top and bottom are left and right),
  // as a panel that reserves its room along the edge.
  std::unique_ptr<ChildProcess> startTray(const std::string& edge = "top",
                                          const std::string& align = "right") {
    const auto trayer = testing::findOnPath("trayer");
    if (!trayer) return nullptr;
    makeDirectories();
    auto tray = std::make_unique<ChildProcess>(
        std::vector<std::string>{trayer->string(), "--edge", edge, "--align", align, "--widthtype",
                                 "request", "--height", "28", "--SetDockType", "true",
                                 "--SetPartialStrut", "true"},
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
  // Where the application's icon is: the tray, as wide as the icons in it,
  // once the icon is in.
  std::optional<Geometry> trayIcon() const {
    Geometry tray;
    const auto inTheTray = [&] {
      const auto window = trayWindow();
      return window && (tray = geometry(*window)).width >= 16;
    };
    if (!eventually(inTheTray, 10s)) return std::nullopt;
    return tray;
  }
  // Opens the tray's panel with a click in the middle of `icon`.
  void clickTrayIcon(const Geometry& icon, std::optional<std::string>& panel) const {
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(icon.x + icon.width / 2),
                   std::to_string(icon.y + icon.height / 2), "click", "1"})
                  .status,
              0);
    ASSERT_TRUE(eventually([&] { return (panel = visibleWindow("tray.panel")).has_value(); }, 10s));
  }
};

}  // namespace orvane::e2e
