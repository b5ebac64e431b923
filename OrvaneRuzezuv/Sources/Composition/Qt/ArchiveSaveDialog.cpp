/*
 * Runs the diagnostic-archive save dialog on the Qt application thread for a worker thread that
 * blocks until it gets an answer. chooseArchiveDestinationWithDialog queues openDialog onto the
 * application object and then waits on a Reply. The dialog's finished or destroyed signal delivers
 * that answer. A shared Session lets a stop request, also queued onto the application thread, mark
 * the session closed and reject a dialog that is open. qtApplicationHooks plugs this chooser and
 * key-event suppression into the application hooks.
 */
#include "Composition/Qt/ArchiveSaveDialog.hpp"

#include <chrono>
#include <memory>
#include <utility>

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "Composition/DiagnosticsComposition.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/KeyTest/Views/AppKeyEventFilter.hpp"

namespace orvane {
namespace {

using Destination = std::optional<std::filesystem::path>;

// The window the dialog belongs to: the diagnostics window when it is shown,
// else whichever window is active.
QWidget* dialogParent() {
  // The first visible top-level window named "diagnostics" wins. Otherwise the active window is
  // used, which may be null, leaving the dialog without a parent.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->objectName() == QStringLiteral("diagnostics")) return window;
  }
  return QApplication::activeWindow();
}

QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Touched only on the application's thread.
struct Session {
  // A QPointer becomes null once the dialog is deleted on close, so the stop handler skips a
  // dialog that is already gone.
  QPointer<QFileDialog> dialog;
  // Set by the stop handler; once it is set, openDialog creates no dialog.
  bool closed = false;
};

void openDialog(const std::shared_ptr<Session>& session, const Destination& directory,
                Reply<Destination> reply) {
  if (session->closed) return;
  auto* dialog =
      new FilePanel(dialogParent(), QStringLiteral("保存诊断包"), QFileDialog::AcceptSave);
  dialog->setObjectName(QStringLiteral("diagnostics.saveDialog"));
  // Deleting the dialog on close also fires its destroyed signal.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({QStringLiteral("ZIP 归档 (*.zip)")});
  dialog->setDefaultSuffix(QStringLiteral("zip"));
  if (directory) dialog->setDirectory(qPath(*directory));
  // The proposed name is dated at the moment the dialog opens, not when the save was requested.
  dialog->selectFile(QString::fromStdString(proposedArchiveName(std::chrono::system_clock::now())));
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) mutable {
    const QStringList chosen = dialog->selectedFiles();
    // A rejected dialog, or an accepted one with no selection, both answer none.
    if (result == QDialog::Accepted && !chosen.isEmpty()) {
      reply.succeed(std::filesystem::path(chosen.front().toStdString()));
    } else {
      reply.succeed(std::nullopt);
    }
  });
  // Gone with its window or the application: nothing was chosen.
  QObject::connect(dialog, &QObject::destroyed, [reply]() mutable { reply.succeed(std::nullopt); });
  session->dialog = dialog;
  // open() shows the dialog window-modal and returns at once; the answer arrives later through the
  // finished signal.
  dialog->open();
}

}  // namespace

Destination chooseArchiveDestinationWithDialog(const Destination& directory,
                                               const std::stop_token& stop) {
  // Held as a QPointer so that the stop handler can tell whether the application still exists.
  QPointer<QCoreApplication> application = QCoreApplication::instance();
  // Without an application nothing could show a dialog, and an early stop opens none.
  if (!application || stop.stop_requested()) return std::nullopt;
  auto session = std::make_shared<Session>();
  Reply<Destination> reply;
  // The dialog is built on the application's thread, never on this worker thread.
  QMetaObject::invokeMethod(
      application.data(), [session, directory, reply] { openDialog(session, directory, reply); },
      Qt::QueuedConnection);
  // Queued behind the opening, so that a dialog opened is also closed.
  const std::stop_callback closeOnStop(stop, [application, session] {
    // Once the application is gone there is no thread left to close a dialog on.
    if (!application) return;
    QMetaObject::invokeMethod(
        application.data(),
        [session] {
          session->closed = true;
          if (session->dialog) session->dialog->reject();
        },
        Qt::QueuedConnection);
  });
  try {
    // Blocks until the dialog answers. A stop ends the wait with CancellationError, which is
    // reported as no destination, and the stop callback is unregistered when the function returns.
    return reply.wait(stop);
  } catch (const CancellationError&) {
    return std::nullopt;
  }
}

ApplicationHooks qtApplicationHooks() {
  // The access-settings and presets hooks are left empty, so the live dependencies skip calling
  // them.
  return ApplicationHooks{
      .chooseArchiveDestination = &chooseArchiveDestinationWithDialog,
      .suppressAppKeyEvents =
          [] { suppressAppKeyEventsUntilStopped(TaskContext::current().stopToken); },
      .openAccessSettings = {},
      .presetsChanged = {},
  };
}

}  // namespace orvane
