#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "Shell/TerminationSignal.hpp"

// The program's own start-up, offscreen: the termination signals turned into events before
// any thread exists, then one application object in the theme's look.
int main(int argc, char** argv) {
  // As the desktop starts the program, whatever the test run was started
  // with: Ctrl-C and a closed terminal end it the orderly way too.
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGHUP, SIG_DFL);
  orvane::TerminationSignal::install();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  orvane::installApplicationLook(orvane::Appearance::light);
  return RUN_ALL_TESTS();
}
