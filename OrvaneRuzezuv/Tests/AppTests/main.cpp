#include <gtest/gtest.h>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "Shell/TerminationSignal.hpp"

// The program's own start-up, offscreen: SIGTERM turned into an event before
// any thread exists, then one application object in the theme's look.
int main(int argc, char** argv) {
  orvane::TerminationSignal::install();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  orvane::installApplicationLook(orvane::Appearance::light);
  return RUN_ALL_TESTS();
}
