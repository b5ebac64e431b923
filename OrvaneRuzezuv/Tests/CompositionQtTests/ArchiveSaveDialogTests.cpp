/*
 * Drives the diagnostics archive chooser through its Qt file dialog on a worker thread, while the
 * test thread keeps processing events. The tests check the dialog's title, filter, folder and
 * proposed file, what accepting, rejecting or stopping returns, and which window it opens over.
 * DialogRun starts the chooser when it is constructed. dialog() then finds the visible dialog
 * among the top-level widgets by its object name, so the test can answer it. finish() waits on the
 * future, still processing events, and returns the chosen path or nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include "Composition/DiagnosticsComposition.hpp"
#include "Composition/Qt/ArchiveSaveDialog.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Destination = std::optional<fs::path>;

// Runs the chooser on a worker, as the diagnostics client does, and keeps
// the application's events going on this thread meanwhile.
class DialogRun {
 public:
  // The worker starts at once and reads stop_ through this. That works because stop_ is declared
  // before result_, so it is constructed before the thread runs.
  explicit DialogRun(Destination directory)
      : result_(std::async(std::launch::async, [this, directory] {
          return chooseArchiveDestinationWithDialog(directory, stop_.get_token());
        })) {}
  ~DialogRun() {
    // Stopping first lets a dialog that is still open end. finish then waits for the worker, so
    // the thread never outlives the stop_source it reads.
    stop_.request_stop();
    finish();
  }

  // The dialog once it is open; null when none opened in time.
  QFileDialog* dialog() {
    // Polls for up to ten seconds and processes events on each round, so the dialog requested from
    // the worker can appear. The object name picks the chooser out of any other top-level widgets.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10'000) {
      QApplication::processEvents();
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible() &&
            dialog->objectName() == QStringLiteral("diagnostics.saveDialog"))
          return dialog;
      }
    }
    return nullptr;
  }

  Destination finish() {
    // After get() the future is invalid. A second finish, such as the destructor's after a test's
    // own call, therefore returns nothing instead of calling get again.
    if (!result_.valid()) return std::nullopt;
    // Waits in 5 ms slices and processes events between them, so the dialog can keep running and
    // close while the worker blocks on it.
    while (result_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      QApplication::processEvents();
    }
    return result_.get();
  }

  std::stop_source& stop() { return stop_; }

 private:
  std::stop_source stop_;
  std::future<Destination> result_;
};

TEST(ArchiveSaveDialogTest, ProposesTheArchiveInTheGivenFolderAndGivesTheChosenFile) {
  testing::TemporaryDirectory folder;
  DialogRun run(folder.path());
  QFileDialog* dialog = run.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("保存诊断包"));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("ZIP 归档 (*.zip)")});
  EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), folder.path());
  const QStringList proposed = dialog->selectedFiles();
  ASSERT_EQ(proposed.size(), 1);
  // The proposed file name must equal proposedArchiveName for the current time.
  EXPECT_EQ(fs::path(proposed.front().toStdString()).filename().string(),
            proposedArchiveName(std::chrono::system_clock::now()));

  const fs::path chosen = folder / "mine.orvanediag.zip";
  // Typed by the user into the name field.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(QStringLiteral("mine.orvanediag.zip"));
  // Accepting with the typed name hands it back to the worker. finish then gives that name inside
  // the folder.
  static_cast<QDialog*>(dialog)->accept();
  EXPECT_EQ(run.finish(), chosen);
}

TEST(ArchiveSaveDialogTest, ACancelledOrStoppedDialogGivesNothing) {
  {
    DialogRun run(std::nullopt);
    QFileDialog* dialog = run.dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(run.finish(), std::nullopt);
  }
  {
    DialogRun run(std::nullopt);
    ASSERT_NE(run.dialog(), nullptr);
    // Stopping from this thread while the dialog is open must end the worker's wait with no path
    // and close the dialog.
    run.stop().request_stop();
    EXPECT_EQ(run.finish(), std::nullopt);
    // The dialog closed with the stop.
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(widget->isVisible() &&
                   widget->objectName() == QStringLiteral("diagnostics.saveDialog"));
    }
  }
  // Already stopped: no dialog at all.
  std::stop_source stopped;
  stopped.request_stop();
  // The chooser is called directly here, with a token already stopped; it must return nothing
  // without opening a dialog.
  EXPECT_EQ(chooseArchiveDestinationWithDialog(std::nullopt, stopped.get_token()), std::nullopt);
}

TEST(ArchiveSaveDialogTest, OpensOverTheDiagnosticsWindow) {
  QWidget window;
  window.setObjectName(QStringLiteral("diagnostics"));
  // A visible top-level widget named diagnostics must become the dialog's parent, with the dialog
  // window-modal over it.
  window.show();
  DialogRun run(std::nullopt);
  QFileDialog* dialog = run.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->parentWidget(), &window);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  dialog->reject();
  EXPECT_EQ(run.finish(), std::nullopt);
}

}  // namespace
}  // namespace orvane
