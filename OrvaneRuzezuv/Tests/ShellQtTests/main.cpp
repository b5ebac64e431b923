#include <gtest/gtest.h>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"

// Offscreen widgets in the theme's look, and a session bus of the run's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  const orvane::testing::ProcessSessionBus bus;
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  orvane::installApplicationFont();
  QApplication::setPalette(orvane::themePalette(orvane::Appearance::light));
  return RUN_ALL_TESTS();
}
