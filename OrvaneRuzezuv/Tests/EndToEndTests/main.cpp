#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <string_view>

#include <QCoreApplication>

#include "AppearancePortalServer.hpp"
#include "ScreenGrab.hpp"

// QtDBus wants an application object; the programs the tests start are
// reaped here even when they left their parent (the tool starts the
// application in a session of its own), so that none outlives the run.
int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == orvane::testing::kGrabScreenArgument) {
    return orvane::testing::grabScreen(argc, argv);
  }
  if (argc > 1 && std::string_view(argv[1]) == orvane::testing::kServeAppearancePortalArgument) {
    return orvane::testing::serveAppearancePortal(argc, argv);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
