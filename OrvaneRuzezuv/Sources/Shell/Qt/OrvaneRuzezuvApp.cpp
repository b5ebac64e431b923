#include "Shell/Qt/OrvaneRuzezuvApp.hpp"

#include <unistd.h>

#include <utility>
#include <variant>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "Composition/Qt/ArchiveSaveDialog.hpp"
#include "OrvaneFeatures/App/Views/AppView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WindowPlacement.hpp"
#include "OrvaneFeatures/Diagnostics/Views/DiagnosticsView.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsView.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "Shell/Qt/AccessSettingsDialog.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Qt/FirmwareWriteWatch.hpp"
#include "Shell/Qt/SimulatedKeyInput.hpp"
#include "Shell/Qt/SimulationMenu.hpp"
#include "Shell/Qt/SleepInhibitor.hpp"
#include "Shell/Qt/TrayIcon.hpp"
#include "Shell/TerminationSignal.hpp"
#include "Shortcuts/OrvaneShortcuts.hpp"

namespace orvane {
namespace {

constexpr const char* kCategory = "launch";

const char* flag(bool value) { return value ? "true" : "false"; }

// What a waiting quit says: a write would be cut...
constexpr const char* kWaitingForWriteTitle = "固件写入完成后，ORVANE Ruzezuv 会自动退出。";
constexpr const char* kWaitingForWriteMessage =
    "现在退出会中断写入，键盘可能无法启动。写入期间请不要让电脑睡眠或关机。";
// ... or, after a custom install's write, its verification and record.
constexpr const char* kWaitingForInstallCheckTitle =
    "自定义固件验证完成后，ORVANE Ruzezuv 会自动退出。";
constexpr const char* kWaitingForInstallCheckMessage =
    "固件已写入，正在等待键盘重启，核对固件并保存写入记录。期间请不要拔线，也不要让电脑睡眠。";

// A top-level window of `content` that keeps its place when closed.
void centre(QWidget* window) {
  if (QScreen* screen = window->screen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
}

// "概览 — ORVANE VELKO K87"; without a keyboard only the application's name,
// since its subtitle says what the window shows anyway.
QString windowTitle(const QString& title, const QString& subtitle) {
  if (title == QStringLiteral("ORVANE Ruzezuv") || subtitle.isEmpty()) return title;
  return title + QStringLiteral(" — ") + subtitle;
}

void bringForward(QWidget* window, bool activate) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  if (activate) window->activateWindow();
}

}  // namespace

OrvaneRuzezuvApp::OrvaneRuzezuvApp(Options options)
    : expire_(std::move(options.expire)),
      finish_(std::move(options.finish)),
      launch_(LaunchOptions::parse(options.arguments)),
      bus_(std::move(options.bus)) {
  root_.emplace(CompositionRoot::live(options.environment, std::move(options.composition)));
  root_->start(bus_ ? &bus_->shortcutAutomation() : nullptr);
  // Outside simulation, listeners of the shortcut actions learn at launch
  // that the presets they offer may have changed since they last asked.
  if (bus_ && root_->simulation() == nullptr) bus_->notifyPresetsChanged();
  updates_ = std::make_shared<const UpdateController>(UpdateFeed::ofBuild(), options.environment,
                                                      AppVersion::current());

  const bool simulating = root_->simulation() != nullptr;
  trayAvailable_ = options.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
  showsMainWindowAtLaunch_ =
      launch_.showsMainWindow(simulating, *root_->preferences(), trayAvailable_);

  ApplicationHooks hooks = qtApplicationHooks();
  hooks.openAccessSettings = [directory = root_->executable().parent_path()] {
    AccessSettingsDialog::present(directory);
  };
  if (ApplicationBus* bus = bus_.get()) {
    hooks.presetsChanged = [bus] { bus->notifyPresetsChanged(); };
  }
  // Told by the write gate when a write is admitted and when it ends, by the
  // firmware activity when a flash begins and ends, and by the store when an
  // install moves on.
  firmwareWatch_ = new FirmwareWriteWatch([this] { return isFirmwareWriting(); }, this);
  root_->firmwareWrites()->setChangeListener([watch = firmwareWatch_] { watch->changed(); });
  root_->firmwareActivity()->setChangeListener([watch = firmwareWatch_] { watch->changed(); });
  if (simulating) {
    keyInput_ = new SimulatedKeyInput(root_->simulation()->hub(),
                                      SimulatedKeyInput::platformKeyCodes(), this);
    hooks.suppressAppKeyEvents = keyInput_->suppressionHook();
  }

  if (options.adjustHooks) options.adjustHooks(hooks);
  Dependencies dependencies;
  root_->installLiveDependencies(dependencies, updates_, std::move(hooks));
  AppFeature::State initial(dependencies.userSettings);
  store_ = std::make_unique<AppStore>(
      std::move(initial), AppFeature(std::make_shared<const Dependencies>(std::move(dependencies))),
      StoreOptions{.postToMain = qtMainThreadPost()});
  // A custom install moves from its write to its verification and record in
  // the store.
  installWatch_ = store_->observe([this] { firmwareWatch_->check(); });
  launchTask_ = store_->send(AppFeature::Task{});
  if (keyInput_) keyInput_->start();

  startTermination(std::move(options.deadline));
  if (options.terminationSignal) {
    signalNotifier_ = new QSocketNotifier(*options.terminationSignal, QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this,
            &OrvaneRuzezuvApp::onTerminationSignal);
    // A SIGTERM that came during start-up is waiting in the pipe already;
    // the notifier reports it once the main loop runs.
  }

  sleepInhibitor_ = new SleepInhibitor(std::nullopt, this);
  connect(firmwareWatch_, &FirmwareWriteWatch::writingChanged, sleepInhibitor_,
          &SleepInhibitor::setHeld);
  // A quit that waits goes on at the first read that finds no write, even
  // one that began and ended between two reads.
  connect(firmwareWatch_, &FirmwareWriteWatch::checked, this, [this] {
    termination_->firmwareActivityChanged();
    // A custom install's write ended and its verification goes on.
    if (termination_->phase() == Termination::Phase::deferred) showDeferralNotice(false);
  });

  if (bus_) {
    connect(&bus_->application(), &ApplicationDBusAdaptor::activateRequested, this, [this] {
      log("activated by another launch");
      showMainWindow(true);
    });
    connect(&bus_->shortcuts(), &ShortcutsDBusAdaptor::appShortcutFinished, this,
            &OrvaneRuzezuvApp::reportAppShortcut);
  }

  buildCommands();
  if (trayAvailable_) {
    tray_ = std::make_unique<TrayIcon>(
        store_->scope<&AppFeature::State::menuBar, AppFeature::MenuBar>(),
        TrayIcon::Callbacks{
            .onOpenMainWindow = [this] { showMainWindow(true); },
            .onQuit = [this] { quit(); },
            .onOpenDiagnostics = [this] { showDiagnostics(true); },
            .onOpenSettings = [this] { showSettings(); },
        });
    tray_->show();
  }
  log("launch arguments background=" + std::string(flag(launch_.background)) +
      " simulation=" + flag(simulating) + " tray=" + flag(trayAvailable_) +
      " mainWindow=" + flag(showsMainWindowAtLaunch_));
  if (showsMainWindowAtLaunch_) showMainWindow(false);
}

OrvaneRuzezuvApp::~OrvaneRuzezuvApp() {
  termination_->completeNow();
  // Before the watch goes with this object; a write still running (the
  // store's effects end below) tells nobody.
  root_->firmwareWrites()->setChangeListener(nullptr);
  root_->firmwareActivity()->setChangeListener(nullptr);
  installWatch_.end();
  delete deferralNotice_.data();
  delete appShortcutResult_.data();
  tray_.reset();
  settingsWindow_.reset();
  diagnosticsWindow_.reset();
  mainWindow_.reset();
  // Cancels every effect and waits for their bodies: bounded by the
  // termination's deadline like everything from here on.
  store_.reset();
  bus_.reset();
  root_.reset();
}

void OrvaneRuzezuvApp::log(const std::string& message) const {
  root_->diagnosticRuntime()->systemLog->write(kCategory, SystemLogLevel::standard, message);
  root_->diagnosticRuntime()->processLog->write(kCategory, SystemLogLevel::standard, message);
}

void OrvaneRuzezuvApp::startTermination(Termination::DeadlineWait deadline) {
  auto log = [runtime = root_->diagnosticRuntime()](SystemLogLevel level, std::string message) {
    runtime->systemLog->write(kCategory, level, message);
    runtime->processLog->write(kCategory, level, message);
  };
  termination_.emplace(Termination::Hooks{
                           .stopServices = [this] { root_->stop(); },
                           // On the termination's worker, which it joins before the root goes.
                           .flushDiagnostics = [this] { root_->flushDiagnostics(); },
                           .refuseFirmwareWrites = [this] { root_->firmwareWrites()->refuse(); },
                           .isFirmwareWriting = [this] { return isFirmwareWriting(); },
                           .deferralChanged = [this](bool waiting) { onDeferralChanged(waiting); },
                           .finish =
                               [this] {
                                 if (finish_) {
                                   finish_();
                                 } else {
                                   QCoreApplication::exit(0);
                                 }
                               },
                           .expire =
                               [log, expire = expire_] {
                                 log(SystemLogLevel::error,
                                     "termination passed its deadline, ending the process");
                                 if (expire) {
                                   expire();
                                 } else {
                                   ::_exit(1);
                                 }
                               },
                       },
                       qtMainThreadPost(), std::move(deadline));
}

OrvaneRuzezuvApp::FirmwareWait OrvaneRuzezuvApp::firmwareWait() const {
  // A write counts from its confirmation, which the gate admitted, through
  // any wait for the keyboard, until it has ended.
  if (root_->firmwareWrites()->hasAdmittedWrites() || root_->firmwareActivity()->isAnyBusy()) {
    return FirmwareWait::write;
  }
  if (!store_) return FirmwareWait::none;
  const auto& page = store_->state().detail;
  if (!page) return FirmwareWait::none;
  // A custom install is not over with its write: the keyboard restarts, the
  // image is verified and the install recorded in the flash history (what
  // lets the lab name the installed variant). Until then, or until its
  // failure is shown, it counts. Its preparation writes nothing and does not.
  using Phase = CustomFirmwareFeature::Phase;
  const Phase::Case& phase = page->customFirmware.phase.value;
  if (std::holds_alternative<Phase::Flashing>(phase) ||
      std::holds_alternative<Phase::VerifyingImage>(phase)) {
    return FirmwareWait::write;
  }
  if (std::holds_alternative<Phase::WaitingForReboot>(phase)) return FirmwareWait::installCheck;
  return FirmwareWait::none;
}

void OrvaneRuzezuvApp::onTerminationSignal() {
  for (const int signal : TerminationSignal::drain()) {
    log(std::string(TerminationSignal::name(signal)) + " received, terminating");
    termination_->request(Termination::Cause::signal);
  }
}

void OrvaneRuzezuvApp::quit() { termination_->request(Termination::Cause::quit); }

void OrvaneRuzezuvApp::onDeferralChanged(bool waiting) {
  if (!waiting) {
    if (deferralNotice_) deferralNotice_->close();
    return;
  }
  log("quit deferred until the firmware write ends");
  firmwareWatch_->check();  // the sleep lock at once
  showDeferralNotice(true);
}

void OrvaneRuzezuvApp::showDeferralNotice(bool raise) {
  const FirmwareWait wait = firmwareWait();
  if (wait == FirmwareWait::none) return;
  if (deferralNotice_ && wait == deferralNoticeShows_) {
    if (raise) bringForward(deferralNotice_, true);
    return;
  }
  // Closed by the user: shown again only by another quit.
  if (!deferralNotice_ && !raise) return;
  delete deferralNotice_.data();
  const bool writing = wait == FirmwareWait::write;
  const char* title = writing ? kWaitingForWriteTitle : kWaitingForInstallCheckTitle;
  const char* message = writing ? kWaitingForWriteMessage : kWaitingForInstallCheckMessage;
  QWidget* parent = mainWindow_ && mainWindow_->isVisible() ? mainWindow_.get() : nullptr;
  auto* notice = new AlertDialog(title, message, {{"好", AlertButtonRole::cancel}}, parent);
  notice->setObjectName(QStringLiteral("quitDeferred"));
  notice->setAttribute(Qt::WA_DeleteOnClose);
  deferralNotice_ = notice;
  deferralNoticeShows_ = wait;
  notice->open();
}

void OrvaneRuzezuvApp::buildCommands() {
  openSettings_ = new QAction(QStringLiteral("设置…"), this);
  openSettings_->setObjectName(QStringLiteral("command.settings"));
  openSettings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(openSettings_, &QAction::triggered, this, [this] { showSettings(); });

  checkForUpdates_ = new QAction(QStringLiteral("检查更新…"), this);
  checkForUpdates_->setObjectName(QStringLiteral("command.checkForUpdates"));
  checkForUpdates_->setEnabled(updates_->canCheckForUpdates());
  connect(checkForUpdates_, &QAction::triggered, this, [this] { updates_->checkForUpdates(); });

  closeWindow_ = new QAction(QStringLiteral("关闭窗口"), this);
  closeWindow_->setObjectName(QStringLiteral("command.closeWindow"));
  closeWindow_->setShortcut(QKeySequence::Close);
  connect(closeWindow_, &QAction::triggered, this, [] {
    if (QWidget* window = QApplication::activeWindow()) window->close();
  });

  quit_ = new QAction(QStringLiteral("退出"), this);
  quit_->setObjectName(QStringLiteral("command.quit"));
  quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit_, &QAction::triggered, this, [this] { quit(); });

  openDiagnostics_ = new QAction(QStringLiteral("诊断与日志…"), this);
  openDiagnostics_->setObjectName(QStringLiteral("command.diagnostics"));
  openDiagnostics_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  connect(openDiagnostics_, &QAction::triggered, this, [this] { showDiagnostics(true); });
}

void OrvaneRuzezuvApp::addCommands(QWidget* window) {
  // The shortcuts work in whichever of the application's windows is active.
  window->addActions({openSettings_, openDiagnostics_, closeWindow_, quit_});
}

QMainWindow* OrvaneRuzezuvApp::mainWindow() {
  if (mainWindow_) return mainWindow_.get();
  auto window = std::make_unique<QMainWindow>();
  window->setObjectName(QStringLiteral("main"));
  // The window's identifier, also for the desktop (WM_WINDOW_ROLE).
  window->setWindowRole(QStringLiteral("main"));
  window->setMinimumSize(WindowSize::mainMinimum);
  auto* content =
      new AppView(store_->view(), {
                                      .onOpenDiagnostics = [this] { showDiagnostics(false); },
                                      .onOpenSettings = [this] { showSettings(); },
                                  });
  window->setCentralWidget(content);
  // The title bar carries what the page names: the shown section and the
  // keyboard, or the application without one.
  const auto retitle = [window = window.get(), content] {
    window->setWindowTitle(windowTitle(content->navigationTitle(), content->navigationSubtitle()));
  };
  connect(content, &AppView::navigationChanged, window.get(), retitle);
  retitle();

  QMenuBar* bar = window->menuBar();
  QMenu* application = bar->addMenu(QStringLiteral("ORVANE Ruzezuv"));
  application->setObjectName(QStringLiteral("menu.application"));
  application->addAction(checkForUpdates_);
  application->addAction(openSettings_);
  application->addSeparator();
  application->addAction(closeWindow_);
  application->addAction(quit_);
  // The update controller's flag may change while the application runs.
  connect(application, &QMenu::aboutToShow, this,
          [this] { checkForUpdates_->setEnabled(updates_->canCheckForUpdates()); });
  if (const auto& simulation = root_->simulation()) {
    bar->addMenu(makeSimulationMenu(simulation->hub(), window.get()));
  }
  QMenu* help = bar->addMenu(QStringLiteral("帮助"));
  help->setObjectName(QStringLiteral("menu.help"));
  help->addAction(openDiagnostics_);

  mainWindow_ = std::move(window);
  // On a screen too low or narrow for it (a laptop's, under a panel) the
  // default size shrinks to what the screen leaves free.
  placeOnOpening(*mainWindow_, WindowSize::main);
  return mainWindow_.get();
}

QWidget* OrvaneRuzezuvApp::diagnosticsWindow() {
  if (diagnosticsWindow_) return diagnosticsWindow_.get();
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("diagnostics"));
  window->setWindowRole(QStringLiteral("diagnostics"));
  window->setWindowTitle(QStringLiteral("诊断与日志"));
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new DiagnosticsView(
      store_->scope<&AppFeature::State::diagnostics, AppFeature::Diagnostics>()));
  addCommands(window.get());
  diagnosticsWindow_ = std::move(window);
  placeOnOpening(*diagnosticsWindow_, WindowSize::diagnostics);
  return diagnosticsWindow_.get();
}

QWidget* OrvaneRuzezuvApp::settingsWindow() {
  if (settingsWindow_) return settingsWindow_.get();
  settingsWindow_ = std::make_unique<SettingsView>(
      store_->scope<&AppFeature::State::settings, AppFeature::Settings>());
  settingsWindow_->setWindowRole(QStringLiteral("settings"));
  addCommands(settingsWindow_.get());
  centre(settingsWindow_.get());
  return settingsWindow_.get();
}

void OrvaneRuzezuvApp::showMainWindow(bool activate) { bringForward(mainWindow(), activate); }

void OrvaneRuzezuvApp::showDiagnostics(bool activate) {
  bringForward(diagnosticsWindow(), activate);
}

void OrvaneRuzezuvApp::showSettings() { bringForward(settingsWindow(), true); }

void OrvaneRuzezuvApp::runAppShortcut(const QString& name) {
  if (bus_) bus_->shortcuts().runAppShortcut(name);
}

void OrvaneRuzezuvApp::reportAppShortcut(const QString& name, bool succeeded, const QString& text) {
  const AppShortcut* shortcut = OrvaneShortcuts::find(name.toStdString());
  const QString title =
      shortcut ? QString::fromStdString(shortcut->shortTitle) : QStringLiteral("ORVANE Ruzezuv");
  log("app shortcut " + name.toStdString() + (succeeded ? " succeeded" : " failed"));
  if (tray_) {
    tray_->showMessage(title, text, succeeded);
    return;
  }
  // Without a tray a desktop action has nowhere else to answer: one box,
  // which shows the latest outcome, however many actions came meanwhile.
  const auto icon = succeeded ? QMessageBox::Information : QMessageBox::Warning;
  if (appShortcutResult_) {
    appShortcutResult_->setIcon(icon);
    appShortcutResult_->setWindowTitle(title);
    appShortcutResult_->setText(text);
    bringForward(appShortcutResult_, false);
    return;
  }
  auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("好"));
  box->setObjectName(QStringLiteral("appShortcutResult"));
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  appShortcutResult_ = box;
  box->open();
}

}  // namespace orvane

#include "moc_OrvaneRuzezuvApp.cpp"
