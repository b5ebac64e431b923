#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include <QApplication>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"

namespace orvane::testing {

namespace {
std::unique_ptr<PrivateSessionBus> bus;
}

const PrivateSessionBus& sessionBus() { return *bus; }

}  // namespace orvane::testing

// Offscreen widgets in the theme's look, and a session bus of the run's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  orvane::testing::bus = std::make_unique<orvane::testing::PrivateSessionBus>();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", orvane::testing::bus->address().toStdString().c_str(), 1);
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  orvane::installApplicationFont();
  QApplication::setPalette(orvane::themePalette(orvane::Appearance::light));
  const int result = RUN_ALL_TESTS();
  orvane::testing::bus.reset();
  return result;
}
