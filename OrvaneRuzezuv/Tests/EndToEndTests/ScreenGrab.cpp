/*
 * Writes one rectangle of the X screen to a PNG. The file and rectangle are read from `argv`, the
 * xcb platform is forced, and a QGuiApplication exists only for the grab; the result is 0 on
 * success and 1 otherwise.
 */
#include "ScreenGrab.hpp"

#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace orvane::testing {

int grabScreen(int argc, char** argv) {
  // Expects the program, the grab flag, then file, x, y, width and height (seven arguments); any
  // other count fails before Qt starts.
  if (argc != 7) return 1;
  const QString file = QString::fromLocal8Bit(argv[2]);
  const int x = std::atoi(argv[3]);
  const int y = std::atoi(argv[4]);
  const int width = std::atoi(argv[5]);
  const int height = std::atoi(argv[6]);
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Only argv[0] goes to Qt, so the grab's own arguments are never read as Qt options.
  int arguments = 1;
  QGuiApplication application(arguments, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1;
  // Window 0 is the root window, so x and y are screen coordinates.
  const QPixmap grabbed = screen->grabWindow(0, x, y, width, height);
  if (grabbed.isNull() || !grabbed.save(file, "PNG")) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace orvane::testing
