#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

// Widget tests need one QApplication for the whole run. Without a display
// they use the offscreen platform (CTest sets it; a run by hand gets it here).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // The same look on every machine: Qt's own style, the theme's palette and
  // the application font with its CJK glyphs.
  QApplication::setStyle(QStringLiteral("Fusion"));
  orvane::installApplicationFont();
  QApplication::setPalette(orvane::themePalette(orvane::Appearance::light));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
