#include "AppearancePortalServer.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include "Support/AppearancePortal.hpp"

namespace orvane::testing {
namespace {

// A colour scheme as the test writes it: 0, 1 or 2 alone on its line.
std::optional<std::uint32_t> schemeOf(const std::string& line) {
  if (line == "0" || line == "1" || line == "2") return static_cast<std::uint32_t>(line[0] - '0');
  return std::nullopt;
}

// Reads the lines the test writes on the portal's standard input and switches
// the scheme for each, answering "switched <scheme>" once the portal has
// announced it. At the input's end the portal goes on serving its last scheme.
class SchemeInput {
 public:
  explicit SchemeInput(AppearancePortal& portal)
      : portal_(portal), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readAvailable(); });
  }

 private:
  void readAvailable() {
    char chunk[256];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count <= 0) {
      notifier_.setEnabled(false);
      return;
    }
    pending_.append(chunk, static_cast<std::size_t>(count));
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (const auto scheme = schemeOf(line)) {
        portal_.setColorScheme(*scheme);
        std::printf("switched %u\n", *scheme);
        std::fflush(stdout);
      } else {
        std::fprintf(stderr, "not a colour scheme (0, 1 or 2): %s\n", line.c_str());
      }
    }
  }

  AppearancePortal& portal_;
  QSocketNotifier notifier_;
  std::string pending_;
};

}  // namespace

int serveAppearancePortal(int argc, char** argv) {
  if (argc != 4) return 1;
  const auto scheme = schemeOf(argv[3]);
  if (!scheme) return 1;
  int arguments = 1;
  QCoreApplication application(arguments, argv);
  const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]),
                                                            QStringLiteral("appearance-portal"));
  if (!bus.isConnected()) return 1;
  try {
    AppearancePortal portal(bus, *scheme);
    const SchemeInput input(portal);
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

}  // namespace orvane::testing
