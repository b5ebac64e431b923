#include <gtest/gtest.h>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "Shell/TerminationSignal.hpp"

// The program's own start-up, offscreen: SIGTERM turned into an event before
// any thread exists, then one application object in the theme's look.
int main(int argc, char** argv) {
  orvane::TerminationSignal::install();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(QStringLiteral("Fusion"));
  orvane::installApplicationFont();
  QApplication::setPalette(orvane::themePalette(orvane::Appearance::light));
  return RUN_ALL_TESTS();
}
