#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Composition/CompositionRoot.hpp"
#include "Composition/UpdateController.hpp"
#include "OrvaneFeatures/App/AppStore.hpp"
#include "OrvaneFeatures/Support/TaskHandle.hpp"
#include "Shell/LaunchOptions.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Termination.hpp"

class QAction;
class QMainWindow;
class QMenu;
class QMessageBox;
class QSocketNotifier;
class QWidget;

namespace orvane {

class AlertDialog;
class FirmwareWriteWatch;
class SimulatedKeyInput;
class SleepInhibitor;
class TrayIcon;

// The desktop program, put together: its construction is the whole start-up
// (every service runs before the first window is built), its windows are
// made when first opened and kept, and its end is the termination's.
//
// Start-up, in this order: the composition root from the environment, its
// relay and control server, the update controller, the root store with the
// live clients and its launch Task, the simulated key input (simulation
// only), the termination with its signal source, the firmware-write watch,
// then the tray and (unless launched in the background with a tray there)
// the main window.
//
// Main thread only.
class OrvaneRuzezuvApp : public QObject {
  Q_OBJECT

 public:
  struct Options {
    EnvironmentVariables environment;
    // The process's arguments as it got them, argument zero included.
    std::vector<std::string> arguments;
    CompositionRoot::Options composition{};
    // The application's side of the session bus, its name claimed; none
    // without a bus (no single instance, no shortcut actions).
    std::unique_ptr<ApplicationBus> bus{};
    // Whether the desktop has a tray; none: ask it.
    std::optional<bool> trayAvailable{};
    // The reading end of the termination signals' pipe; none: not watched.
    std::optional<int> terminationSignal{};
    Termination::DeadlineWait deadline = Termination::after(Termination::kDeadline);
    // Ends the process when the termination outlasts its deadline; none:
    // logs and _exit(1).
    std::function<void()> expire{};
    // Ends the main loop when the termination is done; none:
    // QCoreApplication::exit(0).
    std::function<void()> finish{};
    // Changes what the desktop lends the live clients (tests answer the
    // save dialog).
    std::function<void(ApplicationHooks&)> adjustHooks{};
  };

  // Throws std::system_error when the HID thread cannot start.
  explicit OrvaneRuzezuvApp(Options options);
  // Completes a termination that did not run (the main loop ended another
  // way), then tears down: windows, the store (its effects end), the bus
  // side, the services; all under the termination's deadline.
  ~OrvaneRuzezuvApp() override;

  // Opens the main window or brings it forward; `activate` also gives it
  // the focus.
  void showMainWindow(bool activate);
  void showDiagnostics(bool activate);
  void showSettings();
  // Quit, from any menu: the termination's request.
  void quit();
  // Runs an app shortcut by name and tells the user how it went (the
  // `--action` of the launch that started this instance).
  void runAppShortcut(const QString& name);

  const CompositionRoot& root() const { return *root_; }
  AppStore& store() { return *store_; }
  Termination& termination() { return *termination_; }
  const LaunchOptions& launch() const { return launch_; }
  bool showsMainWindowAtLaunch() const { return showsMainWindowAtLaunch_; }
  bool hasTray() const { return trayAvailable_; }

  // The windows, made on first use.
  QMainWindow* mainWindow();
  QWidget* diagnosticsWindow();
  QWidget* settingsWindow();
  TrayIcon* tray() const { return tray_.get(); }
  SimulatedKeyInput* keyInput() const { return keyInput_; }
  // The main menu's commands.
  QAction* checkForUpdatesAction() const { return checkForUpdates_; }
  QAction* diagnosticsAction() const { return openDiagnostics_; }
  QAction* quitAction() const { return quit_; }

 private:
  void log(const std::string& message) const;
  void startTermination(Termination::DeadlineWait deadline);
  void buildCommands();
  void addCommands(QWidget* window);
  // What a quit would cut now.
  enum class FirmwareWait {
    none,
    // An admitted official or custom write that has not ended (waiting for
    // the keyboard included).
    write,
    // Only a custom install's verification and record, after its write.
    installCheck,
  };
  FirmwareWait firmwareWait() const;
  bool isFirmwareWriting() const { return firmwareWait() != FirmwareWait::none; }
  void onTerminationSignal();
  void onDeferralChanged(bool waiting);
  // Shows what the waiting quit waits for, unless the user closed the notice.
  void showDeferralNotice(bool raise);
  void reportAppShortcut(const QString& name, bool succeeded, const QString& text);

  std::function<void()> expire_;
  std::function<void()> finish_;
  // First, so that it goes last: its watchdog covers the whole tear-down.
  std::optional<Termination> termination_;
  LaunchOptions launch_;
  std::unique_ptr<ApplicationBus> bus_;
  std::optional<CompositionRoot> root_;
  std::shared_ptr<const UpdateController> updates_;
  SimulatedKeyInput* keyInput_ = nullptr;
  bool trayAvailable_ = false;
  bool showsMainWindowAtLaunch_ = true;
  std::unique_ptr<AppStore> store_;
  Observation installWatch_;
  TaskHandle launchTask_;

  // The commands of the main menu, shared by every window.
  QAction* openSettings_ = nullptr;
  QAction* checkForUpdates_ = nullptr;
  QAction* closeWindow_ = nullptr;
  QAction* quit_ = nullptr;
  QAction* openDiagnostics_ = nullptr;

  // Made and destroyed before the store they show.
  std::unique_ptr<QMainWindow> mainWindow_;
  std::unique_ptr<QWidget> diagnosticsWindow_;
  std::unique_ptr<QWidget> settingsWindow_;
  std::unique_ptr<TrayIcon> tray_;
  QPointer<AlertDialog> deferralNotice_;
  FirmwareWait deferralNoticeShows_ = FirmwareWait::none;
  QPointer<QMessageBox> appShortcutResult_;
  QSocketNotifier* signalNotifier_ = nullptr;
  FirmwareWriteWatch* firmwareWatch_ = nullptr;
  SleepInhibitor* sleepInhibitor_ = nullptr;
};

}  // namespace orvane
