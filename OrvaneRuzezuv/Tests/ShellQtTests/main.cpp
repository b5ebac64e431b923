#include <gtest/gtest.h>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"

// Offscreen widgets in the theme's look, and a session bus of the run's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  const orvane::testing::ProcessSessionBus bus;
  QApplication application(argc, argv);
  orvane::installApplicationLook(orvane::Appearance::light);
  return RUN_ALL_TESTS();
}
