#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPalette>
#include <QTranslator>

#include "Composition/AppVersion.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "Shell/LaunchOptions.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Qt/ApplicationDBusAdaptor.hpp"
#include "Shell/Qt/DesktopAppearance.hpp"
#include "Shell/Qt/OrvaneRuzezuvApp.hpp"
#include "Shell/Qt/PackagingResources.hpp"
#include "Shell/TerminationSignal.hpp"
#include "Shortcuts/DBus/AppShortcutForwarding.hpp"

namespace {

// What `--action <name>` prints when a running instance ran the shortcut
// (or nothing could run it): the outcome's text, and an exit status of 0,
// 1 (failed) or 2 (no such shortcut). None: no instance runs; this process
// becomes it.
std::optional<int> forwardAction(const std::string& name, const QDBusConnection& bus) {
  using Outcome = orvane::ForwardedAppShortcut::Outcome;
  const auto forwarded = orvane::forwardAppShortcut(QString::fromStdString(name), bus);
  const std::string text = forwarded.text.toStdString();
  switch (forwarded.outcome) {
    case Outcome::succeeded:
      std::printf("%s\n", text.c_str());
      return 0;
    case Outcome::failed:
      std::fprintf(stderr, "错误：%s\n", text.c_str());
      return 1;
    case Outcome::unknownShortcut:
      std::fprintf(stderr, "错误：%s\n", text.c_str());
      return 2;
    case Outcome::noRunningInstance:
      break;
  }
  return std::nullopt;
}

// Claims the application's bus name for this process (`claimed` then holds
// the bus side; nothing when another program holds the name), or hands the launch (its
// `action`, or a plain start) to the running instance: the exit status when
// this process is done.
std::optional<int> claimApplicationBus(const QDBusConnection& bus,
                                       const std::optional<std::string>& action,
                                       std::unique_ptr<orvane::ApplicationBus>& claimed) {
  using Activation = orvane::ApplicationDBusAdaptor::Activation;
  // A second round only when the holder quit between the claim and the
  // activation.
  for (int round = 0; round < 2; ++round) {
    auto applicationBus = std::make_unique<orvane::ApplicationBus>(bus);
    if (applicationBus->claim() != orvane::ApplicationBusName::Claim::heldByAnotherInstance) {
      claimed = std::move(applicationBus);
      return std::nullopt;
    }
    applicationBus.reset();
    if (action) return forwardAction(*action, bus).value_or(1);
    switch (orvane::ApplicationDBusAdaptor::activateRunningInstance(bus)) {
      case Activation::activated:
        return 0;
      case Activation::notAnswering:
        std::fprintf(stderr, "ORVANE Ruzezuv 已在运行，但没有响应\n");
        return 1;
      case Activation::notThisApplication:
        // Not an instance of this program: it runs, only without its bus
        // side (the control socket still keeps a second instance from
        // serving it).
        std::fprintf(stderr,
                     "OrvaneRuzezuv: 会话总线上的 com.orvane.OrvaneRuzezuv 被另一个程序占用，"
                     "快捷指令与桌面操作不可用\n");
        return std::nullopt;
      case Activation::nobody:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvane;
  // Before any thread exists (the toolkit and the bus start their own).
  std::optional<int> terminationSignal;
  try {
    terminationSignal = TerminationSignal::install();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "OrvaneRuzezuv: termination signals are not watched: %s\n", error.what());
  }
  std::vector<std::string> arguments(argv, argv + argc);
  const LaunchOptions launch = LaunchOptions::parse(arguments);

  QApplication application(argc, argv);
  // What the desktop's own palette is, before the look replaces it.
  const QPalette platformPalette = QApplication::palette();
  QApplication::setApplicationName(QStringLiteral("OrvaneRuzezuv"));
  QApplication::setApplicationDisplayName(QStringLiteral("ORVANE Ruzezuv"));
  QApplication::setApplicationVersion(QString::fromStdString(AppVersion::current().text()));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.orvane.OrvaneRuzezuv"));
  registerPackagingResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/packaging/com.orvane.OrvaneRuzezuv.svg")));
  // Closing the last window leaves the application in the tray; it ends
  // only through its termination.
  QApplication::setQuitOnLastWindowClosed(false);
  // The application speaks Chinese whatever the locale; so do the toolkit's
  // own dialogs (file panels, standard buttons) where its translations are
  // installed.
  QTranslator toolkit;
  if (toolkit.load(QStringLiteral("qtbase_zh_CN"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&toolkit);
  }

  const QDBusConnection bus = QDBusConnection::sessionBus();
  // The application's style, font and palette, in the desktop's light or
  // dark appearance and following it; before any window exists.
  const DesktopAppearance look(platformPalette, bus);
  if (bus.isConnected() && !look.isFollowing()) {
    std::fprintf(stderr, "OrvaneRuzezuv: the desktop's light and dark changes are not followed\n");
  }
  if (launch.action) {
    if (const auto status = forwardAction(*launch.action, bus)) return *status;
  }
  std::unique_ptr<ApplicationBus> applicationBus;
  if (const auto status = claimApplicationBus(bus, launch.action, applicationBus)) return *status;

  try {
    OrvaneRuzezuvApp app({
        .environment = SharedLocations::processEnvironment(),
        .arguments = arguments,
        .bus = std::move(applicationBus),
        .terminationSignal = terminationSignal,
    });
    if (launch.action) app.runAppShortcut(QString::fromStdString(*launch.action));
    return QApplication::exec();
  } catch (const std::system_error& error) {
    // The keyboards cannot be reached at all (the HID thread did not start).
    std::fprintf(stderr, "OrvaneRuzezuv: %s\n", error.what());
    QMessageBox::critical(nullptr, QStringLiteral("ORVANE Ruzezuv 无法启动"),
                          QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
