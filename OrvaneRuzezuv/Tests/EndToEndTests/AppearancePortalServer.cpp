#include "AppearancePortalServer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QCoreApplication>
#include <QDBusConnection>

#include "Support/AppearancePortal.hpp"

namespace orvane::testing {

int serveAppearancePortal(int argc, char** argv) {
  if (argc != 4) return 1;
  int arguments = 1;
  QCoreApplication application(arguments, argv);
  const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]),
                                                            QStringLiteral("appearance-portal"));
  if (!bus.isConnected()) return 1;
  try {
    const AppearancePortal portal(bus, static_cast<std::uint32_t>(std::atoi(argv[3])));
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

}  // namespace orvane::testing
