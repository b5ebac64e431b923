#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"

// Widget tests need one QApplication for the whole run. Without a display
// they use the offscreen platform (CTest sets it; a run by hand gets it here).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The program's own look (its style, font and palette), in the light
  // appearance until a screenshot switches it.
  orvane::installApplicationLook(orvane::Appearance::light);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
